#include "plan_run.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "bounded_pool.h"
#include "core/device_result.h"
#include "core/integer_text.h"
#include "core/parameter_catalogue.h"
#include "core/settings_fill.h"
#include "device/read_out.h"
#include "edited_list.h"
#include "targets.h"

namespace vel::site {
namespace {

struct ReadBack {
    int result = 0;
    std::string message;
    SettingsList settings;
};

ReadBack Read(const std::string& address, const std::string& password)
{
    ReadBack read;
    HTTPToolsUnit::ReadResult result = HTTPToolsUnit::ReadVelSettings(address, password);
    read.result = static_cast<int>(result.code);
    read.message = std::move(result.message);
    read.settings = std::move(result.settings);
    return read;
}

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

// The MAC check: the address must be answered by the row's MAC and by no other.
std::optional<std::string> MacRefusal(const PlanRow& row, const PlanRequest& request)
{
    const auto found = request.answered.find(row.address);
    if (found == request.answered.end())
        return "MAC check: no unit answered the search at " + row.address;
    const std::vector<std::string>& macs = found->second;
    if (macs.size() == 1 && macs.front() == row.mac)
        return std::nullopt;
    return "MAC check: " + row.address + " is answered by " + Joined(macs) + ", not only by " +
           row.mac;
}

// The unit's own address as a list holds it in its four octet lines.
std::uint32_t OwnAddress(const SettingsList& list)
{
    std::uint32_t address = 0;
    for (const std::string_view name : catalogue::kOwnAddress) {
        const int octet = std::clamp(ToInteger(list.Value(name)).value_or(0), 0, 255);
        address = address << 8 | static_cast<std::uint32_t>(octet);
    }
    return address;
}

std::string MoveText(std::uint32_t address)
{
    return address == 0 ? "0.0.0.0 (automatic addressing)" : AddressText(address);
}

// The edited fields that the unit, read again, does not show as the written list sets them.
// Both sides go through the window's fill, so a field compares as the window would show it.
std::vector<std::string> FieldsNotShown(const PlanRow& row, const SettingsList& before,
                                        const SettingsList& applyList, SettingsList after)
{
    SettingsList expected = before;
    for (const std::string& line : applyList.Lines()) {
        const NameValue nv = SplitLine(line);
        if (nv.hasSeparator && expected.Contains(nv.name))
            expected.SetValue(nv.name, nv.value);
    }
    MainUnit::WindowFields planned;
    MainUnit::WindowFields shown;
    std::vector<std::string> differing;
    try {
        MainUnit::FillFields(expected, planned);
        MainUnit::FillFields(after, shown);
    } catch (const std::exception&) {
        for (const PlanEdit& edit : row.edits)
            differing.push_back(edit.field);
        return differing;
    }
    for (const PlanEdit& edit : row.edits) {
        if (MainUnit::FieldText(planned, edit.field) != MainUnit::FieldText(shown, edit.field) &&
            std::ranges::find(differing, edit.field) == differing.end())
            differing.push_back(edit.field);
    }
    return differing;
}

PlanOutcome RunRow(const PlanRow& row, const PlanRequest& request)
{
    PlanOutcome outcome;
    outcome.result = 0;
    outcome.message.clear();
    if (!row.mac.empty()) {
        if (std::optional<std::string> refusal = MacRefusal(row, request)) {
            outcome.result = kResultMacMismatch;
            outcome.message = std::move(*refusal);
            return outcome;
        }
    }
    const ReadBack before = Read(row.address, request.password);
    if (before.result != 0) {
        outcome.result = before.result;
        outcome.message = before.message;
        return outcome;
    }
    const TVelType kind = ToolsUnit::GetVelType(before.settings);
    std::vector<std::string> foreign;
    std::vector<MainUnit::FieldEdit> edits;
    std::vector<std::string> editedFields;
    for (const PlanEdit& edit : row.edits) {
        if (!MainUnit::KindWritesField(kind, edit.field))
            foreign.push_back(edit.field);
        edits.push_back(edit.edit);
        editedFields.push_back(edit.field);
    }
    if (!foreign.empty()) {
        outcome.result = kResultKindMismatch;
        outcome.message = "the unit is " + before.settings.Value(catalogue::kVelType) +
                          " and does not take " + Joined(foreign);
        return outcome;
    }
    const EditedList edited =
        BuildEditedList(before.settings, kind, edits, editedFields, request.password);
    if (edited.failure != 0) {
        outcome.result = edited.failure;
        outcome.message = edited.error;
        return outcome;
    }
    // The unit moves when the row gives it another address than the one it has set.
    const std::uint32_t moveTo = OwnAddress(edited.applyList);
    const bool moves = moveTo != OwnAddress(before.settings);
    if (request.dryRun) {
        if (moves)
            outcome.message = "would move to " + MoveText(moveTo);
        return outcome;
    }
    outcome.result = WriteApplyList(row.address, edited.applyList, request.password).code;
    if (outcome.result != 0) {
        outcome.message =
            std::string(DeviceResultMessage(static_cast<DeviceResult>(outcome.result)));
        return outcome;
    }
    if (moves) {
        outcome.message = "moves to " + MoveText(moveTo);
        return outcome;
    }
    const ReadBack after = Read(row.address, request.password);
    if (after.result != 0) {
        outcome.verified = "no";
        outcome.message = "written, but reading it back failed: " + after.message;
        return outcome;
    }
    const std::vector<std::string> differing =
        FieldsNotShown(row, before.settings, edited.applyList, after.settings);
    outcome.verified = differing.empty() ? "yes" : "no";
    if (!differing.empty())
        outcome.message = "the unit shows other values in " + Joined(differing);
    return outcome;
}

} // namespace

std::vector<PlanOutcome> RunPlan(const std::vector<PlanRow>& rows, const PlanRequest& request,
                                 const std::atomic<bool>& interrupted,
                                 const ProgressReport& progress)
{
    std::vector<PlanOutcome> outcomes(rows.size());
    std::mutex mutex;
    Progress state;
    state.total = rows.size();
    RunBounded(
        rows.size(), request.jobs,
        [&](std::size_t i) {
            PlanOutcome outcome = RunRow(rows[i], request);
            const std::lock_guard lock(mutex);
            ++state.done;
            if (outcome.result != static_cast<int>(DeviceResult::NoConnection) &&
                outcome.result != kResultMacMismatch)
                ++state.found;
            if (outcome.result != 0 || outcome.verified == "no")
                ++state.failures;
            outcomes[i] = std::move(outcome);
            if (progress)
                progress(state);
        },
        [&] { return !interrupted.load(); });
    return outcomes;
}

} // namespace vel::site
