// Asks the credential store for the device password once while a 100 ms timer ticks, then
// prints the answer's status, the time taken and the ticks counted: the ticks show whether
// the caller's own events kept running while the store was asked.
#include <cstdio>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include "credentials/credential_store.h"

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&ticks] { ++ticks; });
    timer.start(100);
    QElapsedTimer elapsed;
    elapsed.start();
    vel::credentials::LoadDevicePassword(&app, [&](const vel::credentials::LoadResult& loaded) {
        std::printf("status=%d ms=%lld ticks=%d\n", static_cast<int>(loaded.status),
                    static_cast<long long>(elapsed.elapsed()), ticks);
        std::fflush(stdout);
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    // The end of the configurator's and velctl's main.
    if (vel::credentials::StoreCallStillRunning())
        vel::credentials::EndProcessNow(0);
    return 0;
}
