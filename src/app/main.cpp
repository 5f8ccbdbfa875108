#include <QApplication>
#include <QTimer>

#include "app/configurator.h"
#include "credentials/credential_store.h"
#include "credentials/process_protection.h"

int main(int argc, char* argv[])
{
    vel::credentials::MarkProcessNotDumpable();
    QApplication application(argc, argv);
    vel::app::SetApplicationIdentity();
    vel::app::Configurator configurator;
    configurator.Show();
#ifdef VEL_QUIT_WHEN_SHOWN
    // Start-up measurements end the program as soon as the window is up.
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
#endif
    const int code = QApplication::exec();
    // A store call that never ended would hold the program's end for ever.
    if (vel::credentials::StoreCallStillRunning())
        vel::credentials::EndProcessNow(code);
    return code;
}
