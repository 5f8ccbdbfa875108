// The smallest Qt Widgets program with a main window: the yardstick for the configurator's
// start-up time and memory. With --rss it prints its resident memory once the window is up.
#include <cstring>
#include <iostream>

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>

#include "resident_memory.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new QLabel(QStringLiteral("Hello"), &window));
    window.statusBar()->showMessage(QStringLiteral(" Hello"));
    window.show();
#ifdef VEL_QUIT_WHEN_SHOWN
    QTimer::singleShot(0, &application, &QCoreApplication::quit);
#endif
    if (argc > 1 && std::strcmp(argv[1], "--rss") == 0) {
        QTimer::singleShot(500, &application, [] {
            std::cout << "rss_kib " << vel::bench::ResidentMemoryKiB() << "\n";
            QCoreApplication::quit();
        });
    }
    return QApplication::exec();
}
