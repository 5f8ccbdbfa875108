/*
 * Turns the outcome of one plan row into its record in the result table. Describe maps the
 * outcome's status to an exit code, a message and a verified mark, and PlanTableRecord puts the
 * row's address in front. InterruptedWriteRecord builds a record of the same four fields from an
 * address alone, for when no outcome exists.
 */
#include "velctl/plan_table.h"

#include "core/device_result.h"
#include "site/targets.h"
#include "velctl/exit_codes.h"

namespace vel::velctl {
namespace {

using site::RowStatus;
using site::Verification;

std::string Joined(const std::vector<std::string>& texts)
{
    std::string joined;
    for (const std::string& text : texts)
        joined += (joined.empty() ? "" : ", ") + text;
    return joined;
}

std::string MoveText(std::uint32_t address)
{
    return address == 0 ? "0.0.0.0 (automatic addressing)" : site::AddressText(address);
}

// The returns that name only a code and a message leave verified at "-".
struct Line {
    int result = 0;
    std::string message;
    std::string verified = "-";
};

// Each status returns from the first switch except Written, whose text depends further on a move
// and on the read-back.
Line Describe(const site::PlanRow& row, const site::RowOutcome& outcome)
{
    switch (outcome.status) {
    case RowStatus::NotStarted:
        return {kExitInterrupted, "not started"};
    case RowStatus::Interrupted:
        return {kExitInterrupted, "interrupted"};
    case RowStatus::Unchanged:
        return {kExitOk, "unchanged"};
    case RowStatus::WouldWrite:
        // A row that would be written without a move has an empty message.
        return {kExitOk, outcome.movesTo ? "would move to " + MoveText(*outcome.movesTo) : ""};
    case RowStatus::ReadFailed:
    // The device result's own number serves as the exit code here.
    case RowStatus::WriteFailed:
        return {static_cast<int>(outcome.device), outcome.detail};
    case RowStatus::UnusableSettings:
        return {kExitUnusableSettings, outcome.detail};
    case RowStatus::KindMismatch:
        return {kExitKindMismatch,
                "the unit is " + outcome.unitKind + " and does not take " + Joined(outcome.fields)};
    case RowStatus::MacMismatch:
        if (outcome.answeredBy.empty())
            return {kExitMacMismatch, "MAC check: no unit answered the search at " + row.address};
        return {kExitMacMismatch, "MAC check: " + row.address + " is answered by " +
                                      Joined(outcome.answeredBy) + ", not only by " + row.mac};
    case RowStatus::Written:
        break;
    }
    // Comes before the verification, so a moved unit shows "-" whatever outcome.verified holds.
    if (outcome.movesTo)
        return {kExitOk, "moves to " + MoveText(*outcome.movesTo)};
    switch (outcome.verified) {
    case Verification::Shown:
        return {kExitOk, "", "yes"};
    // The result stays kExitOk because the write itself went through; the doubt shows only in the
    // message and the "no".
    case Verification::NotShown:
        return {kExitOk, "the unit shows other values in " + Joined(outcome.fields), "no"};
    case Verification::ReadBackFailed:
        return {kExitOk, "written, but reading it back failed: " + outcome.detail, "no"};
    case Verification::NotChecked:
        break;
    }
    return {kExitOk, "written; not read back (interrupted)"};
}

} // namespace

site::CsvRecord PlanTableRecord(const site::PlanRow& row, const site::RowOutcome& outcome)
{
    Line line = Describe(row, outcome);
    return {row.address, std::to_string(line.result), std::move(line.message),
            std::move(line.verified)};
}

site::CsvRecord InterruptedWriteRecord(const std::string& address)
{
    return {address, std::to_string(kExitInterrupted),
            "interrupted while writing: the unit may or may not have taken the write", "-"};
}

} // namespace vel::velctl
