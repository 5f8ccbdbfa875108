/*
 * Carries out a plan in two steps, so that one refused cell leaves every unit unwritten. RunPlan
 * first reads and prepares the rows on worker threads, then checks on its own thread where moved
 * addresses would land, and returns the collected refusals if there are any. Otherwise the rows
 * that still need it are written in parallel, and those that do not move are read back. Threads
 * work on separate elements of the prepared rows, while the Reporter's lock guards outcomes,
 * progress and callbacks. Rows that a stop kept from being reached are filled in at the end.
 */
#include "site/plan_run.h"

#include <algorithm>
#include <iterator>
#include <mutex>
#include <utility>

#include "core/byte_escaping.h"
#include "core/parameter_catalogue.h"
#include "device/read_out.h"
#include "site/address_check.h"
#include "site/edited_list.h"
#include "site/targets.h"
#include "site/task_threads.h"

namespace vel::site {
namespace {

struct ReadBack {
    core::DeviceResult code = core::DeviceResult::OtherFailure;
    std::string message;
    core::SettingsList settings;
    bool cut = false; // a stop request ended the read
};

ReadBack Read(const std::string& address, const std::string& password, std::stop_token cutReads)
{
    device::ReadResult result = device::ReadVelSettings(address, password, cutReads);
    // cut needs both a failed read and a pending stop; a read that finished in spite of the stop
    // counts as good.
    return {result.code, std::move(result.message), std::move(result.settings),
            result.code != core::DeviceResult::Ok && cutReads.stop_requested()};
}

// A row after the first step: either its final outcome, or the list to write.
struct PreparedRow {
    // Stays false for a row that a stop kept from being read; Finish later reports it as not
    // started.
    bool started = false;
    // When set, the row is over and applyList must not be written.
    std::optional<RowOutcome> final;
    // The settings as read before any change, kept as the base for the comparison after the write.
    core::SettingsList before;
    core::SettingsList applyList;
    // Only the fields that change something, in the same order as the edits given to
    // BuildEditedList.
    std::vector<std::string> editedFields;
    std::optional<std::uint32_t> movesTo;
    // Refusals are not outcomes: RunPlan gathers them over all rows, and a single one stops the
    // plan.
    std::vector<PlanRefusal> refusals;
};

// A refusal of a cell by a rule other than the address in use.
PlanRefusal CellRefusal(int line, std::string column, std::string reason)
{
    return {line, std::move(column), std::move(reason), std::nullopt};
}

RowOutcome Final(RowStatus status)
{
    RowOutcome outcome;
    outcome.status = status;
    return outcome;
}

// The MAC check: the address must be answered by the row's MAC and by no other.
std::optional<RowOutcome> MacRefusal(const PlanRow& row, const PlanRequest& request)
{
    // Built first because it also collects who answered. No answer at all is a mismatch, and so
    // are two units at the address even if one has the right MAC. The comparison is by exact text,
    // which relies on the plan's MAC having been normalised to the search's form.
    RowOutcome outcome = Final(RowStatus::MacMismatch);
    if (const auto found = request.answered.find(row.address); found != request.answered.end()) {
        for (const core::TCEVELDevice& unit : found->second)
            outcome.answeredBy.push_back(unit.MACAddress);
    }
    if (outcome.answeredBy.size() == 1 && outcome.answeredBy.front() == row.mac)
        return std::nullopt;
    return outcome;
}

// What the search reported for the row's address, when one unit alone answered there.
const core::TCEVELDevice* SearchedUnit(const PlanRow& row, const PlanRequest& request)
{
    // The result points into request.answered and lives only as long as that entry does.
    const auto found = request.answered.find(row.address);
    if (found == request.answered.end() || found->second.size() != 1)
        return nullptr;
    return &found->second.front();
}

std::string_view SearchValue(const core::TCEVELDevice& unit, std::string_view column)
{
    if (column == "type")
        return unit.TypeName;
    if (column == "version")
        return unit.Version;
    // Any column but type and version ends here, so callers must pass only names from
    // kSearchColumns.
    return unit.DeviceName;
}

// The cells of columns plan cannot write must still hold what the unit and the search have.
void CheckRecordedCells(const PlanRow& row, const PlanRequest& request, PreparedRow& prepared)
{
    const core::TCEVELDevice* searched = SearchedUnit(row, request);
    for (const RecordedCell& cell : row.recorded) {
        const bool fromSearch =
            std::ranges::find(kSearchColumns, cell.column) != kSearchColumns.end();
        std::string reason;
        if (!fromSearch) {
            const std::string has = prepared.before.Value(cell.column);
            // SameCell rather than plain equality, so "1.5" left by a spreadsheet still matches
            // the unit's "1.50".
            if (!SameCell(cell.value, has))
                reason = "the unit has \"" + core::EscapeControlBytes(has) +
                         "\"; this column records the unit's list and cannot be written";
        } else if (searched != nullptr) {
            const std::string_view has = SearchValue(*searched, cell.column);
            if (!SameCell(cell.value, has))
                reason = "the search reports \"" + core::EscapeControlBytes(has) +
                         "\"; this column records the search's answer and cannot be written";
        } else if (row.mac.empty()) {
            // A row with a MAC gets this far only after MacRefusal found exactly one unit at its
            // address, so searched is set for it. This branch therefore serves rows without a MAC.
            reason = "no unit alone answered the search at " + row.address +
                     ", so plan cannot tell whether this cell was changed";
        }
        if (!reason.empty())
            prepared.refusals.push_back(CellRefusal(row.line, cell.column, std::move(reason)));
    }
}

// The first step for one row: read the unit, find the cells that change what the window
// shows, check them and build the list to write.
PreparedRow PrepareRow(const PlanRow& row, const PlanRequest& request, std::stop_token cutReads)
{
    PreparedRow prepared;
    prepared.started = true;
    // Checked before any contact, so a unit with the wrong MAC is not even read.
    if (!row.mac.empty()) {
        if (std::optional<RowOutcome> refusal = MacRefusal(row, request)) {
            prepared.final = std::move(refusal);
            return prepared;
        }
    }
    ReadBack read = Read(row.address, request.password, cutReads);
    if (read.code != core::DeviceResult::Ok) {
        RowOutcome outcome = Final(read.cut ? RowStatus::Interrupted : RowStatus::ReadFailed);
        outcome.device = read.code;
        outcome.detail = std::move(read.message);
        prepared.final = std::move(outcome);
        return prepared;
    }
    prepared.before = std::move(read.settings);
    // Refusals found here do not end the row yet: the edits are looked at too, so that one run can
    // show several refused cells.
    CheckRecordedCells(row, request, prepared);

    // Without a value here there is nothing to compare the cells with, so each usable one counts
    // as a change.
    const std::optional<core::WindowFields> shown = FilledFields(prepared.before);
    std::vector<core::FieldEdit> edits;
    for (const PlanEdit& cell : row.edits) {
        // This must come before the test for a refused edit. An untouched inventory table may hold
        // a volume that the parser refuses, and it becomes a refusal only when it differs from
        // what the unit shows.
        if (shown && cell.value == core::FieldText(*shown, cell.field))
            continue;
        if (!cell.edit) {
            prepared.refusals.push_back(CellRefusal(row.line, cell.field, cell.error));
            continue;
        }
        // Catches cells that are spelled differently but mean the same. The edit is tried on a
        // copy, and if the field's text stays as it was, there is nothing to write.
        if (shown) {
            core::WindowFields edited = *shown;
            cell.edit(edited);
            if (core::FieldText(edited, cell.field) == core::FieldText(*shown, cell.field))
                continue;
        }
        edits.push_back(cell.edit);
        prepared.editedFields.push_back(cell.field);
    }
    // Must precede the test for no edits: a row whose only cell was refused has no edits either
    // and would pass as unchanged.
    if (!prepared.refusals.empty())
        return prepared;
    if (edits.empty()) {
        prepared.final = Final(RowStatus::Unchanged);
        return prepared;
    }

    const core::TVelType kind = core::GetVelType(prepared.before);
    // A kind mismatch is an outcome and not a refusal, so it ends this row alone and the others
    // can still be written. All offending fields are collected, not just the first.
    RowOutcome mismatch = Final(RowStatus::KindMismatch);
    for (const std::string& field : prepared.editedFields) {
        if (!core::KindWritesField(kind, field))
            mismatch.fields.push_back(field);
    }
    if (!mismatch.fields.empty()) {
        mismatch.unitKind = prepared.before.Value(core::catalogue::kVelType);
        prepared.final = std::move(mismatch);
        return prepared;
    }
    const EditedList edited =
        BuildEditedList(prepared.before, kind, edits, prepared.editedFields, request.password);
    // A refused value stops the whole plan, whereas unusable settings, handled below, end only
    // this row.
    if (edited.failure == EditFailure::EditRefused) {
        prepared.refusals.push_back(
            CellRefusal(row.line, edited.refusedField, edited.refusalReason));
        return prepared;
    }
    if (edited.failure == EditFailure::UnusableSettings) {
        RowOutcome outcome = Final(RowStatus::UnusableSettings);
        outcome.detail = edited.error;
        prepared.final = std::move(outcome);
        return prepared;
    }
    prepared.applyList = edited.applyList;
    // The unit moves when the row gives it another address than the one it has set.
    const std::uint32_t target = UnitAddress(edited.applyList);
    // Both addresses come from settings lists. The row's own address is where the unit was reached
    // and may differ from the one it has set.
    if (target != UnitAddress(prepared.before))
        prepared.movesTo = target;
    return prepared;
}

// The column a move of the unit's address is named by in a refusal.
std::string MoveColumn(const PreparedRow& row)
{
    // Names the first of these two fields that the row edits. If it edits neither, the first
    // edited field is named, and the address column when there is none.
    for (const std::string_view field : {"NewIPAddressEdit", "NewIPAddressGLEdit"}) {
        if (std::ranges::find(row.editedFields, field) != row.editedFields.end())
            return std::string(field);
    }
    return row.editedFields.empty() ? std::string(kAddressColumn) : row.editedFields.front();
}

// No two rows may send units to one address, nor a unit to the address of another row's unit:
// one that keeps it, or one that moves away, which may not have moved yet when the first is
// written. Automatic addressing (0.0.0.0) is no address of its own.
void CheckSiteAddresses(const std::vector<PlanRow>& rows, std::vector<PreparedRow>& prepared)
{
    // Holds every row's present address, including rows that were not read or have failed, so
    // those addresses stay taken. The rows must come from ParsePlan: it has checked the addresses,
    // which allows the dereference without a test, and has made them unique, so no entry is lost.
    std::map<std::uint32_t, std::size_t> current;
    for (std::size_t i = 0; i < rows.size(); ++i)
        current.emplace(*AddressNumber(rows[i].address), i);
    std::map<std::uint32_t, std::size_t> movedTo;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::optional<std::uint32_t> target = prepared[i].movesTo;
        if (!target || *target == 0)
            continue;
        const std::string where = AddressText(*target);
        if (const auto holder = current.find(*target); holder != current.end()) {
            const std::size_t other = holder->second;
            const std::string line = std::to_string(rows[other].line);
            prepared[i].refusals.push_back(CellRefusal(
                rows[i].line, MoveColumn(prepared[i]),
                prepared[other].movesTo
                    ? where + " is the address of the unit on line " + line +
                          ", which moves away in the same plan; move one unit to a free address "
                          "first"
                    : where + " is the address of the unit on line " + line + ", which keeps it"));
        } else if (const auto [first, added] = movedTo.emplace(*target, i); !added) {
            prepared[i].refusals.push_back(
                CellRefusal(rows[i].line, MoveColumn(prepared[i]),
                            where + " is also the new address of the unit on line " +
                                std::to_string(rows[first->second].line)));
        }
    }
}

// The units the plan's moves must not land on besides its own rows: those the caller names and
// those that answered the search, named by their MACs.
std::map<std::uint32_t, std::string> KnownUnits(const PlanRequest& request)
{
    // The caller's entries go in first and emplace does not replace them, so they win over a
    // search answer at the same address.
    std::map<std::uint32_t, std::string> known = request.otherUnits;
    for (const auto& [address, units] : request.answered) {
        const std::optional<std::uint32_t> number = AddressNumber(address);
        if (!number || units.empty())
            continue;
        std::string macs = "MAC";
        // The size is 3 only while the text is the bare "MAC", so the first address follows a
        // blank and later ones a comma.
        for (const core::TCEVELDevice& unit : units)
            macs += (macs.size() == 3 ? " " : ", ") + unit.MACAddress;
        known.emplace(*number, std::move(macs));
    }
    return known;
}

// Every move must land on a free address: probed all together, once the plan is otherwise
// sound.
void CheckAddressesInUse(const std::vector<PlanRow>& rows, std::vector<PreparedRow>& prepared,
                         const PlanRequest& request, AddressProbe& probe, PlanResult& result)
{
    std::vector<AddressMove> moves;
    // movers[k] is the row that moves[k] belongs to, and check.holders is read by the same k; the
    // two lists must grow together.
    std::vector<std::size_t> movers;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (prepared[i].movesTo) {
            moves.push_back({.own = UnitAddress(prepared[i].before),
                             .reachedAt = *AddressNumber(rows[i].address),
                             .to = *prepared[i].movesTo});
            movers.push_back(i);
        }
    }
    // Without a move nothing is probed and the result is left as it was.
    if (moves.empty())
        return;
    const AddressCheck check = CheckAddressesFree(moves, KnownUnits(request), probe);
    result.echoUnavailable = check.echoUnavailable;
    for (std::size_t k = 0; k < movers.size(); ++k) {
        if (!check.holders[k])
            continue;
        const std::size_t i = movers[k];
        const AddressHolder& holder = *check.holders[k];
        // The holder goes along as data, which sets this refusal apart from those made by
        // CellRefusal, where that member is empty.
        prepared[i].refusals.push_back(
            {rows[i].line, MoveColumn(prepared[i]), AddressInUseReason(holder), holder});
    }
}

// The edited fields that the unit, read again, does not show as the written list sets them.
// Both sides go through the window's fill, so a field compares as the window would show it.
std::vector<std::string> FieldsNotShown(const PreparedRow& row, const core::SettingsList& after)
{
    core::SettingsList expected = row.before;
    for (const std::string& line : row.applyList.Lines()) {
        const core::NameValue nv = core::SplitLine(line);
        // A written name that the read-out did not contain is passed over, as there is no earlier
        // line to replace.
        if (nv.hasSeparator && expected.Contains(nv.name))
            expected.SetValue(nv.name, nv.value);
    }
    const std::optional<core::WindowFields> planned = FilledFields(expected);
    const std::optional<core::WindowFields> shown = FilledFields(after);
    std::vector<std::string> differing;
    for (const std::string& field : row.editedFields) {
        // If either list cannot be filled, every edited field counts as not shown, so a comparison
        // that could not be made does not pass for a success.
        if (!planned || !shown ||
            core::FieldText(*planned, field) != core::FieldText(*shown, field))
            differing.push_back(field);
    }
    return differing;
}

RowOutcome WriteRow(const PlanRow& row, const PreparedRow& prepared, const PlanRequest& request,
                    std::stop_token cutReads)
{
    const WriteResult write = WriteApplyList(row.address, prepared.applyList, request.password);
    RowOutcome outcome = Final(RowStatus::Written);
    outcome.httpStatus = write.status;
    if (write.code != core::DeviceResult::Ok) {
        outcome.status = RowStatus::WriteFailed;
        outcome.device = write.code;
        outcome.detail = std::string(core::DeviceResultMessage(write.code));
        return outcome;
    }
    // The unit is no longer expected at row.address after a move, so it is not read back; movesTo
    // tells the caller where it went.
    if (prepared.movesTo) {
        outcome.movesTo = prepared.movesTo;
        return outcome;
    }
    ReadBack after = Read(row.address, request.password, cutReads);
    if (after.code != core::DeviceResult::Ok) {
        // The write has already succeeded, so the status stays Written and only verified tells of
        // the trouble. RowEndedWell accepts NotChecked, from a read cut by a stop, but not
        // ReadBackFailed.
        outcome.verified = after.cut ? Verification::NotChecked : Verification::ReadBackFailed;
        outcome.device = after.code;
        outcome.detail = std::move(after.message);
        return outcome;
    }
    outcome.fields = FieldsNotShown(prepared, after.settings);
    outcome.verified = outcome.fields.empty() ? Verification::Shown : Verification::NotShown;
    return outcome;
}

// Hands each row's final outcome on once, with the progress of the step.
class Reporter {
public:
    // The callbacks are held by reference and run under the lock. They therefore come one at a
    // time, and a slow one holds up other threads at their next report.
    Reporter(std::size_t rows, const PlanCallbacks& callbacks)
        : m_reported(rows, false), m_outcomes(rows), m_callbacks(callbacks)
    {
    }

    void WriteStarted(std::size_t index)
    {
        const std::lock_guard lock(m_mutex);
        if (m_callbacks.onWriteStarted)
            m_callbacks.onWriteStarted(index);
    }

    void BeginStep(Progress::Step step, std::size_t total)
    {
        const std::lock_guard lock(m_mutex);
        // Replaces the whole state, so the counts of the reading step do not carry over into the
        // writing step.
        m_state = Progress{.step = step, .total = total};
    }

    // One unit of the step is done; its row ends with `outcome` when given.
    void UnitDone(std::size_t index, bool answered, bool failed,
                  const std::optional<RowOutcome>& outcome)
    {
        const std::lock_guard lock(m_mutex);
        ++m_state.done;
        m_state.found += answered ? 1 : 0;
        m_state.failures += failed ? 1 : 0;
        // The row goes out before the progress, so a caller has already had the outcome when the
        // count that includes it arrives.
        if (outcome)
            ReportLocked(index, *outcome);
        if (m_callbacks.progress)
            m_callbacks.progress(m_state);
    }

    void Report(std::size_t index, const RowOutcome& outcome)
    {
        const std::lock_guard lock(m_mutex);
        ReportLocked(index, outcome);
    }

    // Every row not reported yet ends as not started.
    std::vector<RowOutcome> Finish()
    {
        const std::lock_guard lock(m_mutex);
        // Belongs after the last step: run earlier, it would mark rows as not started and their
        // real outcomes would then be dropped.
        for (std::size_t i = 0; i < m_outcomes.size(); ++i) {
            if (!m_reported[i])
                ReportLocked(i, Final(RowStatus::NotStarted));
        }
        return m_outcomes;
    }

private:
    // The caller must hold m_mutex, which cannot be locked twice by one thread. The first outcome
    // of a row stands and later ones are ignored.
    void ReportLocked(std::size_t index, const RowOutcome& outcome)
    {
        if (m_reported[index])
            return;
        m_reported[index] = true;
        m_outcomes[index] = outcome;
        if (m_callbacks.onRow)
            m_callbacks.onRow(index, outcome);
    }

    std::mutex m_mutex;
    // vector<bool> packs its elements together, so even different indexes must not be written by
    // two threads without the lock.
    std::vector<bool> m_reported;
    std::vector<RowOutcome> m_outcomes;
    Progress m_state;
    const PlanCallbacks& m_callbacks;
};

} // namespace

bool RowEndedWell(const RowOutcome& outcome)
{
    // Also decides what the progress counts as a failure. A written row whose read-back was cut
    // short by a stop still ends well, and a status not named here does not.
    switch (outcome.status) {
    case RowStatus::Unchanged:
    case RowStatus::WouldWrite:
        return true;
    case RowStatus::Written:
        return outcome.verified != Verification::NotShown &&
               outcome.verified != Verification::ReadBackFailed;
    default:
        return false;
    }
}

PlanResult RunPlan(const std::vector<PlanRow>& rows, const PlanRequest& request,
                   AddressProbe& probe, const StopRequests& stop, const PlanCallbacks& callbacks)
{
    PlanResult result;
    Reporter reporter(rows.size(), callbacks);
    // Sized before the threads start and not resized later, so each task can fill its own element
    // without a lock.
    std::vector<PreparedRow> prepared(rows.size());
    // The first step reports no row: a refusal found later must leave none reported.
    reporter.BeginStep(Progress::Step::Reading, rows.size());
    RunOnThreads(
        rows.size(), request.jobs,
        [&](std::size_t i) {
            prepared[i] = PrepareRow(rows[i], request, stop.cutReads);
            const std::optional<RowOutcome>& final = prepared[i].final;
            // A MAC mismatch is not counted as answered, since PrepareRow gave up before
            // contacting the unit.
            const bool answered = !final || (final->status != RowStatus::MacMismatch &&
                                             final->device != core::DeviceResult::NoConnection);
            reporter.UnitDone(i, answered, final && !RowEndedWell(*final), std::nullopt);
        },
        [&] { return !stop.noNewUnits.stop_requested(); });

    // Needs every row's target address, so it has to wait until the reading step is over.
    CheckSiteAddresses(rows, prepared);
    const auto refused = [&prepared] {
        return std::ranges::any_of(prepared,
                                   [](const PreparedRow& row) { return !row.refusals.empty(); });
    };
    // The probe is spared when a refusal already stops the plan or when the caller allows
    // addresses in use.
    if (!refused() && !request.allowAddressInUse)
        CheckAddressesInUse(rows, prepared, request, probe, result);
    for (PreparedRow& row : prepared)
        std::ranges::move(row.refusals, std::back_inserter(result.refusals));
    if (!result.refusals.empty()) {
        // On this return outcomes stays empty and no row has been reported. The sort is not
        // stable, so refusals of one line may change places among themselves.
        std::ranges::sort(result.refusals, {}, &PlanRefusal::line);
        return result;
    }

    std::vector<std::size_t> toWrite;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Left for Finish, which reports such rows as not started.
        if (!prepared[i].started)
            continue;
        if (prepared[i].final) {
            reporter.Report(i, *prepared[i].final);
        } else if (request.dryRun) {
            RowOutcome outcome = Final(RowStatus::WouldWrite);
            outcome.movesTo = prepared[i].movesTo;
            reporter.Report(i, outcome);
        } else {
            toWrite.push_back(i);
        }
    }
    // A stop between the steps leaves the prepared rows unwritten, and Finish reports them as not
    // started although they were read.
    if (!toWrite.empty() && !stop.noNewUnits.stop_requested()) {
        reporter.BeginStep(Progress::Step::Writing, toWrite.size());
        RunOnThreads(
            toWrite.size(), request.jobs,
            [&](std::size_t k) {
                // k counts within toWrite, while the callbacks need the row's index in the plan.
                // With rows 0, 2 and 5 to write, k = 1 stands for row 2.
                const std::size_t i = toWrite[k];
                // Announced before the write, so the caller knows which units may have been
                // changed even while their outcome is still open.
                reporter.WriteStarted(i);
                const RowOutcome outcome = WriteRow(rows[i], prepared[i], request, stop.cutReads);
                reporter.UnitDone(i, outcome.device != core::DeviceResult::NoConnection,
                                  !RowEndedWell(outcome), outcome);
            },
            [&] { return !stop.noNewUnits.stop_requested(); });
    }
    result.outcomes = reporter.Finish();
    return result;
}

} // namespace vel::site
