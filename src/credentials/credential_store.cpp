#include "credentials/credential_store.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <memory>
#include <mutex>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <QThread>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace vel::credentials {
namespace {

const QString kService = QStringLiteral("velconfig");
const QString kKey = QStringLiteral("DevicePassword");

// Long enough for the operator to answer an unlock prompt of the store, short enough that a
// store which never answers does not hold the caller for good.
constexpr int kStoreTimeoutMs = 30000;

// Store jobs started and not yet finished, whether or not anyone still waits for them.
std::atomic<int> g_unfinishedJobs{0};

StoreStatus StatusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return StoreStatus::Ok;
    case QKeychain::EntryNotFound:
        return StoreStatus::NotFound;
    default:
        return StoreStatus::Unavailable;
    }
}

// The store's jobs may block inside (on Linux they make synchronous session-bus calls, which a
// bus that never answers holds for the bus's own time-out), so they run on a thread of their
// own. An object living there is the context for starting them.
QObject& StoreThreadContext()
{
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("credential store"));
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        // At application end the thread is stopped unless a job still blocks it; then it
        // is left to the end of the process.
        qAddPostRoutine([] {
            QThread* storeThread = StoreThreadContext().thread();
            storeThread->quit();
            storeThread->wait(1000);
        });
        return object;
    }();
    return *context;
}

// What a job hands back to the waiting caller; the caller detaches itself when it stops
// waiting, so a late answer reaches no one.
struct Outcome {
    std::mutex mutex;
    QEventLoop* waiter = nullptr;
    StoreStatus status = StoreStatus::Unavailable;
    QByteArray data;
};

// Runs the job made by makeJob on the store thread and waits for its end in a local event
// loop, at most kStoreTimeoutMs. Operator input is held back meanwhile so no window handler
// runs inside the wait. The job deletes itself once finished.
StoreStatus Run(std::function<QKeychain::Job*()> makeJob, QByteArray* data = nullptr)
{
    QEventLoop loop;
    auto outcome = std::make_shared<Outcome>();
    outcome->waiter = &loop;
    ++g_unfinishedJobs;
    QMetaObject::invokeMethod(&StoreThreadContext(), [makeJob = std::move(makeJob), outcome] {
        QKeychain::Job* job = makeJob();
        QObject::connect(job, &QKeychain::Job::finished, [outcome](QKeychain::Job* finished) {
            --g_unfinishedJobs;
            const std::lock_guard lock(outcome->mutex);
            if (outcome->waiter == nullptr)
                return;
            outcome->status = StatusOf(finished->error());
            if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                outcome->data = read->binaryData();
            QMetaObject::invokeMethod(outcome->waiter, &QEventLoop::quit, Qt::QueuedConnection);
        });
        job->start();
    });
    QTimer::singleShot(kStoreTimeoutMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);

    const std::lock_guard lock(outcome->mutex);
    outcome->waiter = nullptr;
    if (data != nullptr && outcome->status == StoreStatus::Ok)
        *data = outcome->data;
    return outcome->status;
}

} // namespace

LoadResult LoadDevicePassword()
{
    QByteArray data;
    const StoreStatus status = Run(
        [] {
            auto* job = new QKeychain::ReadPasswordJob(kService);
            job->setKey(kKey);
            return job;
        },
        &data);
    return {status, data.toStdString()};
}

StoreStatus SaveDevicePassword(const std::string& password)
{
    // The exact bytes, so any password comes back as it was given.
    const QByteArray data(password.data(), static_cast<qsizetype>(password.size()));
    return Run([data] {
        auto* job = new QKeychain::WritePasswordJob(kService);
        job->setKey(kKey);
        job->setBinaryData(data);
        return job;
    });
}

bool StoreCallStillRunning()
{
    return g_unfinishedJobs.load() > 0;
}

void EndProcessNow(int code)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace vel::credentials
