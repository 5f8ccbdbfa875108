#include <QApplication>
#include <QTimer>

#include "configurator.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    vel::SetApplicationTitle();
    vel::Configurator configurator;
    configurator.Show();
#ifdef VEL_QUIT_WHEN_SHOWN
    // Start-up measurements end the program as soon as the window is up.
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
#endif
    return QApplication::exec();
}
