#pragma once

#include <QObject>

#include "gui/background_tasks.h"
#include "site/inventory.h"

namespace vel::gui {

// One read of a site's units, run off the GUI thread: the engine's inventory as one background
// task. Each row and each step of progress reaches the GUI thread as a copy, in the engine's
// order; finished comes after the last of them. Destroying the job cuts its reads and waits
// for them, without signals.
class SiteJob : public QObject {
    Q_OBJECT

public:
    explicit SiteJob(QObject* parent = nullptr);
    ~SiteJob() override;

    SiteJob(const SiteJob&) = delete;
    SiteJob& operator=(const SiteJob&) = delete;

    // Starts reading the request's targets (jobs as the request has them, the engine's default
    // unless set); false, and nothing started, while a read is running.
    bool Start(site::InventoryRequest request);
    // Starts no further unit and cuts the reads under way; their rows still come.
    void Cancel();
    [[nodiscard]] bool Running() const { return m_running; }

Q_SIGNALS:
    // Every row the engine hands on, listed or not, in ascending address order.
    void rowRead(const vel::site::InventoryRow& row);
    void progress(qsizetype done, qsizetype total);
    // The read has ended; stopped when Cancel cut it short.
    void finished(bool stopped);

private:
    bool m_running = false;
    TaskHandle m_task;
    // Last, so that it is destroyed first: its tasks end before the rest of the job goes.
    BackgroundTasks m_tasks;
};

} // namespace vel::gui
