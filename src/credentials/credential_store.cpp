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
#include <QFutureWatcher>
#include <QPromise>
#include <QString>
#include <QThread>
#include <QTimer>

#include "credentials/store_request.h"

namespace vel::credentials {
namespace {

using detail::StoreRequest;

// Long enough for the operator to answer an unlock prompt of the store, short enough that a
// store which never answers does not hold the caller for good.
constexpr int kStoreTimeoutMs = 30000;

// Store calls started and not yet answered, whether or not anyone still waits for them.
std::atomic<int> g_unfinishedCalls{0};

// The store's calls may block inside (on Linux they make synchronous session-bus calls, which
// a bus that never answers holds for the bus's own time-out), so they run on a thread of their
// own. An object living there is the context for starting them.
QObject& StoreThreadContext()
{
    static QObject* const context = [] {
        auto* thread = new QThread;
        thread->setObjectName(QStringLiteral("credential store"));
        thread->start();
        auto* object = new QObject;
        object->moveToThread(thread);
        // At application end the thread is stopped and joined. A call still blocked inside the
        // store would hold it for good: then the thread is left as it is and the program ends
        // through EndProcessNow, without waiting.
        qAddPostRoutine([] {
            if (g_unfinishedCalls.load() > 0)
                return;
            QThread* storeThread = StoreThreadContext().thread();
            storeThread->quit();
            storeThread->wait();
        });
        return object;
    }();
    return *context;
}

struct StoreReply {
    StoreStatus status = StoreStatus::Unavailable;
    QByteArray secret;
};

// Makes the request on the store thread. Its answer comes to `done` on the context's thread
// through a watcher owned by the context, so it is dropped if the context goes; a store that
// does not answer within kStoreTimeoutMs counts as unavailable.
void Run(StoreRequest request, QObject* context, detail::StoreAnswer done)
{
    auto* watcher = new QFutureWatcher<StoreReply>(context);
    auto answered = std::make_shared<bool>(false);
    auto answer = [watcher, answered, done = std::move(done)](StoreStatus status,
                                                              const QByteArray& secret) {
        // The first of the reply and the time-out counts; the watcher goes with it.
        if (std::exchange(*answered, true))
            return;
        watcher->deleteLater();
        done(status, secret);
    };
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher, [watcher, answer] {
        // A request dropped unanswered (its thread ended) leaves the future without a result.
        const QFuture<StoreReply> future = watcher->future();
        const StoreReply reply = future.resultCount() > 0 ? future.result() : StoreReply{};
        answer(reply.status, reply.secret);
    });
    QTimer::singleShot(kStoreTimeoutMs, watcher,
                       [answer] { answer(StoreStatus::Unavailable, QByteArray()); });

    auto promise = std::make_shared<QPromise<StoreReply>>();
    watcher->setFuture(promise->future());
    promise->start();
    ++g_unfinishedCalls;
    QMetaObject::invokeMethod(&StoreThreadContext(), [promise, request = std::move(request)] {
        detail::StartStoreRequest(request, [promise](StoreStatus status, const QByteArray& secret) {
            --g_unfinishedCalls;
            promise->addResult(StoreReply{status, secret});
            promise->finish();
        });
    });
}

} // namespace

void LoadDevicePassword(QObject* context, std::function<void(const LoadResult&)> done)
{
    Run({}, context, [done = std::move(done)](StoreStatus status, const QByteArray& secret) {
        done(LoadResult{status, status == StoreStatus::Ok ? secret.toStdString() : std::string()});
    });
}

void SaveDevicePassword(const std::string& password, QObject* context,
                        std::function<void(StoreStatus)> done)
{
    // The exact bytes, so any password comes back as it was given.
    StoreRequest request{StoreRequest::Kind::Write,
                         QByteArray(password.data(), static_cast<qsizetype>(password.size()))};
    Run(std::move(request), context,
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
    return g_unfinishedCalls.load() > 0;
}

void EndProcessNow(int code)
{
    std::cout.flush();
    std::cerr.flush();
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace vel::credentials
