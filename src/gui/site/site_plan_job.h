#pragma once

#include <QObject>

#include <cstddef>
#include <vector>

#include "gui/background_tasks.h"
#include "site/plan_run.h"

namespace vel::gui {

// One run of the plan engine off the GUI thread: every row read, checked, and the changed ones
// written and read back. Each row's outcome reaches the GUI thread as a copy as soon as it is
// known; finished comes after the last of them. Destroying the job starts no further unit and
// waits for the writes under way, without signals.
class SitePlanJob : public QObject {
    Q_OBJECT

public:
    explicit SitePlanJob(QObject* parent = nullptr);
    ~SitePlanJob() override;

    SitePlanJob(const SitePlanJob&) = delete;
    SitePlanJob& operator=(const SitePlanJob&) = delete;

    // false, and nothing started, while a plan is running.
    bool Start(std::vector<site::PlanRow> rows, site::PlanRequest request);
    // Starts no further unit; a write under way finishes and is reported.
    void Cancel();
    [[nodiscard]] bool Running() const { return m_running; }

Q_SIGNALS:
    void writeStarted(qsizetype row);
    void rowDone(qsizetype row, const vel::site::RowOutcome& outcome);
    void progress(qsizetype done, qsizetype total);
    // The plan has ended: its refusals when nothing was written, every row's outcome.
    void finished(const vel::site::PlanResult& result);

private:
    bool m_running = false;
    TaskHandle m_task;
    // Last, so that it is destroyed first: its task ends before the rest of the job goes.
    BackgroundTasks m_tasks;
};

} // namespace vel::gui
