#include "credentials/credential_store.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <iostream>
#include <memory>
#include <utility>

#include <QByteArray>
#include <QCoreApplication>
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

// Starts the job on the store thread. Its answer comes to `done` on the context's thread
// through a queued connection, which Qt drops if the context goes; a store that does not
// answer within kStoreTimeoutMs counts as unavailable. The job is deleted once its answer has
// been read, or when the context goes.
void Run(QKeychain::Job* job, QObject* context,
         std::function<void(StoreStatus, const QByteArray&)> done)
{
    auto answered = std::make_shared<bool>(false);
    auto answer = [answered, done = std::move(done)](StoreStatus status, const QByteArray& data) {
        if (!std::exchange(*answered, true))
            done(status, data);
    };
    job->setAutoDelete(false);
    ++g_unfinishedJobs;
    // Counted down on the store thread, whatever became of the context.
    QObject::connect(job, &QKeychain::Job::finished, [] { --g_unfinishedJobs; });
    QObject::connect(job, &QKeychain::Job::finished, context, [answer](QKeychain::Job* finished) {
        QByteArray data;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            data = read->binaryData();
        answer(StatusOf(finished->error()), data);
        finished->deleteLater();
    });
    QObject::connect(context, &QObject::destroyed, job, &QObject::deleteLater);
    QTimer::singleShot(kStoreTimeoutMs, context,
                       [answer] { answer(StoreStatus::Unavailable, QByteArray()); });
    job->moveToThread(StoreThreadContext().thread());
    QMetaObject::invokeMethod(job, &QKeychain::Job::start, Qt::QueuedConnection);
}

QKeychain::Job* ReadJob()
{
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(kKey);
    return job;
}

} // namespace

void LoadDevicePassword(QObject* context, std::function<void(const LoadResult&)> done)
{
    Run(ReadJob(), context, [done = std::move(done)](StoreStatus status, const QByteArray& data) {
        done(LoadResult{status, status == StoreStatus::Ok ? data.toStdString() : std::string()});
    });
}

void SaveDevicePassword(const std::string& password, QObject* context,
                        std::function<void(StoreStatus)> done)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(kKey);
    // The exact bytes, so any password comes back as it was given.
    job->setBinaryData(QByteArray(password.data(), static_cast<qsizetype>(password.size())));
    Run(job, context,
        [done = std::move(done)](StoreStatus status, const QByteArray&) { done(status); });
}

LoadResult LoadDevicePassword()
{
    // The answer is handed over on the store thread itself; this thread only waits for it.
    auto promise = std::make_shared<std::promise<LoadResult>>();
    std::future<LoadResult> answer = promise->get_future();
    QObject& storeContext = StoreThreadContext();
    QMetaObject::invokeMethod(&storeContext, [promise, &storeContext] {
        LoadDevicePassword(&storeContext,
                           [promise](const LoadResult& result) { promise->set_value(result); });
    });
    if (answer.wait_for(std::chrono::milliseconds(kStoreTimeoutMs + 1000)) !=
        std::future_status::ready)
        return {};
    return answer.get();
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
