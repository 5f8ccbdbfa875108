#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <list>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace vel::gui {

// Asks one task to stop. A copy may outlive the task and the BackgroundTasks that ran it.
class TaskHandle {
public:
    TaskHandle() = default;

    void RequestStop() { m_stop.request_stop(); }
    [[nodiscard]] bool StopRequested() const { return m_stop.stop_requested(); }

private:
    friend class BackgroundTasks;
    explicit TaskHandle(std::stop_source stop) : m_stop(std::move(stop)) {}

    std::stop_source m_stop{std::nostopstate};
};

// What a long task calls, from its own threads while it runs, to hand a value to the GUI
// thread on the way.
template <typename Value> using Report = std::function<void(Value)>;

// The one way a window runs device work off the GUI thread, after KeePassXC's
// AsyncTask::runThenCallback: a task is a plain function of a stop token that returns a value;
// it runs on this object's threads, and its callback gets the value on the GUI thread, only
// while this object lives. Destroying the object asks every running task to stop and waits for
// it (a stopped device call ends at once), so no task outlives the window that started it.
// Each start gives a handle that stops that task alone.
class BackgroundTasks : public QObject {
public:
    explicit BackgroundTasks(QObject* parent = nullptr);
    ~BackgroundTasks() override;

    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    // task(std::stop_token) -> Result; callback(Result) on the GUI thread.
    template <typename Task, typename Callback>
    TaskHandle RunThenCallback(Task task, Callback callback)
    {
        return Start(std::move(task), std::move(callback));
    }

    // For a long job: task(std::stop_token, const Report<Value>&) -> Result. Each value the
    // task reports reaches onReport(const Value&) on the GUI thread, in the order reported and
    // before callback(Result); values still on their way when this object goes are dropped. A stop
    // request does not end the reports: what a stopped task still reports arrives.
    template <typename Value, typename Task, typename OnReport, typename Callback>
    TaskHandle RunWithReports(Task task, OnReport onReport, Callback callback)
    {
        // Owned by the final callback, which runs after every report has been delivered; the
        // task's thread only ever holds its address.
        auto deliver = std::make_shared<std::function<void(const Value&)>>(std::move(onReport));
        Report<Value> report = [this, target = deliver.get()](Value value) {
            QMetaObject::invokeMethod(
                this, [target, value = std::move(value)] { (*target)(value); },
                Qt::QueuedConnection);
        };
        return Start(
            [task = std::move(task), report = std::move(report)](std::stop_token stop) mutable {
                return task(std::move(stop), std::as_const(report));
            },
            [deliver, callback = std::move(callback)](auto result) mutable {
                callback(std::move(result));
            });
    }

    // Tasks started and not yet handed back.
    [[nodiscard]] int Running() const { return static_cast<int>(m_running.size()); }

private:
    struct Started {
        std::stop_source stop;
        QFutureWatcherBase* watcher;
    };

    template <typename Task, typename Callback> TaskHandle Start(Task task, Callback callback)
    {
        using Result = std::invoke_result_t<Task&, std::stop_token>;
        auto* watcher = new QFutureWatcher<Result>(this);
        const auto running = m_running.insert(m_running.end(), Started{{}, watcher});
        connect(watcher, &QFutureWatcherBase::finished, this,
                [this, watcher, running, callback = std::move(callback)]() mutable {
                    Result result = watcher->result();
                    m_running.erase(running);
                    watcher->deleteLater();
                    callback(std::move(result));
                });
        watcher->setFuture(QtConcurrent::run(
            &m_pool, [task = std::move(task), stop = running->stop.get_token()]() mutable {
                return task(stop);
            }));
        return TaskHandle(running->stop);
    }

    QThreadPool m_pool;
    std::list<Started> m_running;
};

} // namespace vel::gui
