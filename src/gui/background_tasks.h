#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <list>
#include <stop_token>
#include <type_traits>
#include <utility>

namespace vel::gui {

// The one way a window runs device work off the GUI thread, after KeePassXC's
// AsyncTask::runThenCallback: a task is a plain function of a stop token that returns a value;
// it runs on this object's threads, and its callback gets the value on the GUI thread, only
// while this object lives. Destroying the object asks every running task to stop and waits for
// it (a stopped device call ends at once), so no task outlives the window that started it.
class BackgroundTasks : public QObject {
public:
    explicit BackgroundTasks(QObject* parent = nullptr);
    ~BackgroundTasks() override;

    BackgroundTasks(const BackgroundTasks&) = delete;
    BackgroundTasks& operator=(const BackgroundTasks&) = delete;

    template <typename Task, typename Callback> void RunThenCallback(Task task, Callback callback)
    {
        using Result = std::invoke_result_t<Task, std::stop_token>;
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
    }

    // Tasks started and not yet handed back.
    [[nodiscard]] int Running() const { return static_cast<int>(m_running.size()); }

private:
    struct Started {
        std::stop_source stop;
        QFutureWatcherBase* watcher;
    };

    QThreadPool m_pool;
    std::list<Started> m_running;
};

} // namespace vel::gui
