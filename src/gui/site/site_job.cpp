#include "gui/site/site_job.h"

#include <utility>
#include <variant>

#include "site/task_threads.h"

namespace vel::gui {
namespace {

// What the engine hands on, in the order it does.
using JobStep = std::variant<site::InventoryRow, site::Progress>;

} // namespace

SiteJob::SiteJob(QObject* parent) : QObject(parent) {}

SiteJob::~SiteJob() = default;

bool SiteJob::Start(site::InventoryRequest request)
{
    if (m_running)
        return false;
    m_running = true;
    m_task = m_tasks.RunWithReports<JobStep>(
        [request = std::move(request)](std::stop_token stop, const Report<JobStep>& report) {
            // The reads leave the processor to the window first.
            site::LowerThreadPriority();
            // One token for both: a cancel also cuts the reads under way.
            site::ReadInventory(
                request, {.noNewUnits = stop, .cutReads = stop},
                [&report](const site::InventoryRow& row) { report(row); },
                [&report](const site::Progress& state) { report(state); });
            return stop.stop_requested();
        },
        [this](const JobStep& step) {
            if (const auto* row = std::get_if<site::InventoryRow>(&step)) {
                Q_EMIT rowRead(*row);
                return;
            }
            const auto& state = std::get<site::Progress>(step);
            Q_EMIT progress(static_cast<qsizetype>(state.done),
                            static_cast<qsizetype>(state.total));
        },
        [this](bool stopped) {
            m_running = false;
            m_task = {};
            Q_EMIT finished(stopped);
        });
    return true;
}

void SiteJob::Cancel()
{
    m_task.RequestStop();
}

} // namespace vel::gui
