/*
 * Runs a plan as one background task and repeats its reports as Qt signals. The worker lambda
 * calls site::RunPlan, whose three callbacks each wrap their data in a PlanStep; the second lambda
 * unpacks a step and emits the matching signal, and the third closes the run. m_running admits one
 * run at a time, and the rows and the request are moved into the task, so it does not depend on
 * the caller's copies.
 */
#include "gui/site/site_plan_job.h"

#include <utility>
#include <variant>

#include "site/task_threads.h"

namespace vel::gui {
namespace {

// A type of its own rather than a bare index, so the variant tells a started write from a finished
// row.
struct WriteStart {
    std::size_t row = 0;
};
struct RowDone {
    std::size_t row = 0;
    // Held by value, because the engine passes its outcome by reference and the step is handled
    // later.
    site::RowOutcome outcome;
};
// What the engine hands on, in the order it does.
using PlanStep = std::variant<WriteStart, RowDone, site::Progress>;

} // namespace

SitePlanJob::SitePlanJob(QObject* parent) : QObject(parent) {}

SitePlanJob::~SitePlanJob() = default;

bool SitePlanJob::Start(std::vector<site::PlanRow> rows, site::PlanRequest request)
{
    // Tested before the arguments are moved from.
    if (m_running)
        return false;
    m_running = true;
    m_task = m_tasks.RunWithReports<PlanStep>(
        [rows = std::move(rows), request = std::move(request)](std::stop_token stop,
                                                               const Report<PlanStep>& report) {
            // The reads and writes leave the processor to the window first.
            site::LowerThreadPriority();
            // Only new units stop: a read cut short would leave its row unknown, and a write
            // always finishes.
            const site::StopRequests requests{.noNewUnits = stop, .cutReads = {}};
            site::NetworkAddressProbe probe;
            return site::RunPlan(
                rows, request, probe, requests,
                {.onRow =
                     [&report](std::size_t row, const site::RowOutcome& outcome) {
                         report(RowDone{row, outcome});
                     },
                 .onWriteStarted = [&report](std::size_t row) { report(WriteStart{row}); },
                 .progress = [&report](const site::Progress& state) { report(state); }});
        },
        [this](const PlanStep& step) {
            if (const auto* start = std::get_if<WriteStart>(&step)) {
                Q_EMIT writeStarted(static_cast<qsizetype>(start->row));
            } else if (const auto* done = std::get_if<RowDone>(&step)) {
                Q_EMIT rowDone(static_cast<qsizetype>(done->row), done->outcome);
            } else {
                const auto& state = std::get<site::Progress>(step);
                Q_EMIT progress(static_cast<qsizetype>(state.done),
                                static_cast<qsizetype>(state.total));
            }
        },
        [this](const site::PlanResult& result) {
            // The state is cleared before the signal, so a slot connected to finished can call
            // Start again at once.
            m_running = false;
            m_task = {};
            Q_EMIT finished(result);
        });
    return true;
}

void SitePlanJob::Cancel()
{
    // The token is passed to the engine as noNewUnits alone, so m_running stays true until the
    // closing lambda has run.
    m_task.RequestStop();
}

} // namespace vel::gui
