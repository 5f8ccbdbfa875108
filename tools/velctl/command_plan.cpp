// velctl plan: the site's planned settings, checked as a whole, then written row by row.
#include <algorithm>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "site/job_defaults.h"
#include "site/plan_file.h"
#include "site/plan_run.h"
#include "site/unit_search.h"
#include "velctl/commands.h"
#include "velctl/interruption.h"
#include "velctl/output.h"
#include "velctl/plan_table.h"
#include "velctl/progress_line.h"
#include "velctl/shared_steps.h"
#include "velctl/site_file.h"
#include "velctl/site_options.h"
#include "velctl/table_output.h"

namespace vel::velctl {
namespace {

struct PlanArguments {
    std::string file;
    bool dryRun = false;
    bool allowAddressInUse = false;
    int jobs = site::kPlanJobs;
    int seconds = site::kSearchSeconds;
};

// Takes exactly one file name, anywhere among the options. As in inventory, the first --help or
// bad argument ends the loop.
ParsedArguments<PlanArguments> ParseArguments(std::span<const std::string_view> args)
{
    using Parsed = ParsedArguments<PlanArguments>;
    Parsed parsed;
    PlanArguments& request = parsed.request;
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help")
            return Parsed::Help();
        if (arg == "--dry-run") {
            request.dryRun = true;
        } else if (arg == kAllowAddressInUse) {
            request.allowAddressInUse = true;
        } else if (TakenOption taken = TakeJobsOrSeconds(args, i, request.jobs, request.seconds);
                   taken.taken != OptionTaken::No) {
            if (taken.taken == OptionTaken::Bad)
                return Parsed::Bad(std::move(taken.error));
        } else if (arg.starts_with("--") || haveFile) {
            // Covers two cases with one message: an option that no branch above knows, and a
            // second file name.
            return Parsed::Bad(Joined("unexpected argument ", arg));
        } else {
            request.file = std::string(arg);
            haveFile = true;
        }
    }
    if (!haveFile)
        return Parsed::Bad();
    return parsed;
}

// A row's MAC or what the search reports can only be checked against a search.
bool NeedsSearch(const std::vector<site::PlanRow>& rows)
{
    // One such row is enough for the whole plan. A plan that only sets VolumeEdit needs no search;
    // one that fills a single mac cell does. Of the recorded cells, only those in a search column
    // count.
    return std::ranges::any_of(rows, [](const site::PlanRow& row) {
        return !row.mac.empty() || std::ranges::any_of(row.recorded, [](const auto& cell) {
            return std::ranges::find(site::kSearchColumns, cell.column) !=
                   site::kSearchColumns.end();
        });
    });
}

// What has been printed of the table, for the rows a second signal cuts short.
class PlanTable {
public:
    // Keeps references to the rows and the output, so both have to outlive the table. m_reported
    // gets one entry for each plan row, which lets Row use the plan's index directly.
    PlanTable(const std::vector<site::PlanRow>& rows, TableOutput& output)
        : m_rows(rows), m_output(output), m_reported(rows.size(), false)
    {
    }

    // Marks the row and prints it under one lock, so EndWith finds it either fully reported or not
    // at all, and cannot print it twice.
    void Row(std::size_t index, const site::RowOutcome& outcome)
    {
        const std::lock_guard lock(m_mutex);
        HeaderLocked();
        m_reported[index] = true;
        // Does nothing for a row that never began to write, such as one in a dry run.
        m_writing.erase(index);
        m_output.Row(PlanTableRecord(m_rows[index], outcome));
    }

    // Has to be called before the write begins: from then on a second signal must report the row
    // as interrupted, since the unit may have taken the values. Row takes the index out again.
    void WriteStarted(std::size_t index)
    {
        const std::lock_guard lock(m_mutex);
        m_writing.insert(index);
    }

    // The header, also for a plan without rows.
    void Header()
    {
        const std::lock_guard lock(m_mutex);
        HeaderLocked();
    }

    // Every row not printed yet: a write under way as interrupted, the others not started.
    [[noreturn]] void EndWith(int exitCode)
    {
        // Locked without a guard and never released, because this function does not return. A row
        // that finishes meanwhile waits in Row and cannot add output after the closing rows.
        m_mutex.lock();
        std::vector<site::CsvRecord> last;
        // Added to the closing rows instead of being printed by HeaderLocked, so that everything
        // still owed goes out in a single call.
        if (!m_headerPrinted)
            last.push_back(kHeader);
        // With four rows of which 0 and 3 are reported and 1 is being written, the closing rows
        // are 1 as interrupted and 2 with a default RowOutcome, in plan order.
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            if (m_reported[i])
                continue;
            last.push_back(m_writing.contains(i) ? InterruptedWriteRecord(m_rows[i].address)
                                                 : PlanTableRecord(m_rows[i], site::RowOutcome{}));
        }
        m_output.EndWith(last, exitCode);
    }

private:
    // The caller must hold m_mutex. It is separate from Header because Row already has the lock,
    // and a std::mutex cannot be locked twice by one thread.
    void HeaderLocked()
    {
        if (!m_headerPrinted)
            m_output.Row(kHeader);
        m_headerPrinted = true;
    }

    inline static const site::CsvRecord kHeader = {"address", "result", "message", "verified"};
    // Guards m_reported, m_writing and m_headerPrinted, and keeps the header ahead of the rows.
    std::mutex m_mutex;
    const std::vector<site::PlanRow>& m_rows;
    TableOutput& m_output;
    std::vector<bool> m_reported;
    // Holds the indices of rows whose write has begun but whose outcome has not been printed.
    std::set<std::size_t> m_writing;
    bool m_headerPrinted = false;
};

// Everything that can fail without the network comes first: arguments, file, plan and password.
// Only then are the output and the signal handling set up, and the units contacted.
int RunPlan(const GlobalOptions& options, std::span<const std::string_view> args)
{
    const ParsedArguments<PlanArguments> arguments = ParseArguments(args);
    if (const std::optional<int> exit = HelpOrUsageError(arguments, kPlanCommand))
        return *exit;
    const PlanArguments& parsed = arguments.request;
    const std::optional<std::string> text = ReadSiteFile(parsed.file, "plan");
    if (!text)
        return kExitUsage;
    const site::ParsedPlan plan = site::ParsePlan(*text);
    if (!plan.error.empty()) {
        PrintError("velctl: ", parsed.file, " ", plan.error, "; nothing was sent\n");
        return kExitUsage;
    }
    // A note is no error: it is shown on stderr and the plan goes on.
    if (!plan.note.empty())
        PrintError("velctl: ", parsed.file, ": ", plan.note, "\n");
    site::PlanRequest request;
    request.dryRun = parsed.dryRun;
    request.jobs = parsed.jobs;
    request.allowAddressInUse = parsed.allowAddressInUse;
    if (!LoadPassword(options, request.password))
        return kExitNoPassword;

    ProgressLine progress;
    TableOutput output(',', progress);
    // The table refers to plan.rows and output, and the handler below refers to the table. This
    // order of declaration means that the handler goes first when the function ends.
    PlanTable table(plan.rows, output);
    const Interruption interruption([&table](int exitCode) { table.EndWith(exitCode); });
    // No token for cutting reads is passed on: a second signal calls EndWith, which prints the
    // closing rows and ends the whole process.
    const site::StopRequests stop{.noNewUnits = interruption.Token(), .cutReads = {}};
    if (NeedsSearch(plan.rows)) {
        // A search that cannot be sent answers nothing: every MAC row then fails its check.
        if (const auto units = SearchUnits(parsed.seconds, false, stop.noNewUnits))
            request.answered = site::UnitsByAddress(*units);
    }
    // The table callbacks go through PlanTable and its lock, since they change what EndWith has to
    // know. Progress leaves that state alone and goes straight to the output.
    const site::PlanCallbacks callbacks{
        .onRow = [&table](std::size_t i, const site::RowOutcome& o) { table.Row(i, o); },
        .onWriteStarted = [&table](std::size_t i) { table.WriteStarted(i); },
        .progress = [&output](const site::Progress& state) { output.Progress(state); },
    };
    site::NetworkAddressProbe probe;
    // Checks the plan as a whole and, unless it is refused or a dry run, writes it. Rows are
    // printed through the callbacks while this call runs; the result is used only for refusals and
    // the exit code.
    const site::PlanResult result = site::RunPlan(plan.rows, request, probe, stop, callbacks);
    progress.Finish();
    if (result.echoUnavailable)
        PrintEchoUnavailable();
    // All refusals are listed, not just the first, so the operator can correct the file in one
    // pass. This branch returns before the header is asked for below.
    if (!result.refusals.empty()) {
        for (const site::PlanRefusal& refusal : result.refusals)
            PrintError("velctl: ", parsed.file, " line ", refusal.line, ", column ", refusal.column,
                       ": ", refusal.reason, "\n");
        PrintError("velctl: the plan was refused; nothing was written\n");
        // The list cannot be empty here, so all_of does not hold by default. Two addresses in use
        // and one bad gateway give kExitUsage; the two addresses alone give kExitAddressInUse.
        const bool onlyAddressesInUse =
            std::ranges::all_of(result.refusals, [](const site::PlanRefusal& refusal) {
                return refusal.addressInUse.has_value();
            });
        return onlyAddressesInUse ? kExitAddressInUse : kExitUsage;
    }
    // Prints nothing if a row has already brought the header with it; it matters when no row was
    // reported.
    table.Header();
    // As in inventory, the signal's code comes before the judgement of the rows.
    if (interruption.Requested())
        return interruption.ExitCode();
    // A plan without rows ends in kExitOk, because all_of holds for an empty list.
    return std::ranges::all_of(result.outcomes, site::RowEndedWell) ? kExitOk : kExitSomeFailed;
}

} // namespace

// The help describes the order of checks, the exit codes and the messages of the table. Scripts
// are written against it, so a change in RunPlan or PlanTable that alters any of these belongs
// here too.
const Command kPlanCommand = {
    "plan",
    "writes a site plan, row by row",
    R"(plan [--jobs N] [--dry-run] [--allow-address-in-use] [--seconds S] PLAN.csv
    Applies the site's planned settings, one unit per row, at most N units at once
    (1 to 256, default 8). PLAN.csv: a regular file of at most 16 MiB, RFC 4180 with LF or
    CRLF line ends, in UTF-8 (with or without BOM) or, when it is not UTF-8, Windows-1251
    (Excel's plain CSV on a Russian Windows; said on stderr); the separator, comma,
    semicolon or tab, is the one the header line uses most. The header's first column is
    address; the others are apply's FIELD names (same value forms), mac, and the columns
    of an inventory table: result and message are ignored, type, version, name and the 63
    names of the settings list record the unit and cannot be written. Names are matched
    without regard to case and surrounding blanks; empty columns at the right end and rows
    of separators only are ignored; a cell with an apostrophe in front of =, +, -, @, a tab,
    CR or an apostrophe loses the apostrophe (as inventory writes such cells).
    An unknown column, a bad address or MAC, a FIELD value of a form apply would refuse
    (a volume only where it is not what the unit shows), or an address on two rows exits
    64 naming the file's line (as an editor counts it) and the column, before any unit is
    contacted.
    Then plan works in two steps. First it reads every row's unit and works out the row's
    edits: the cells that differ from what the window shows for the unit after the fill
    (an empty cell or one equal to it is no edit, neither checked nor written). Every edit
    is checked by apply's rules (addresses, masks, gateways, DNS, stream addresses, list
    indices, volume, names and locations in Latin letters), and the site as a whole: no two
    rows may move units onto one address, nor a unit onto the address of another row's
    unit that keeps it. A cell of a recording column that differs from what the unit or
    the search has is refused too. Any refusal exits 64 naming each line and column, and
    nothing is written. A row that moves its unit onto the address of another row's unit
    is refused, also when that unit moves away in the same plan (two units that swap
    addresses): move one of them to a free address first.
    When the plan is otherwise sound, every new address is checked to be free ("Addresses in use" in
    velctl --help, the search's answers counting as known units); an address in use
    exits 9, naming each line and column and what holds the address, and nothing is
    written (--dry-run checks too). --allow-address-in-use makes no such check.
    Only then does the second step write each row that changes something and read it back;
    --dry-run stops after the first step.
    When any row gives a mac (or type, version, name), one search runs first (S seconds,
    default 2), and a row with a mac is written only if its address is answered by that
    MAC and no other.
    Prints a CSV table: address,result,message,verified, one row per plan row as soon as
    the row is done (rows may come in any order), each flushed at once. result is the exit
    code apply gives for the row: 0 to 6 as for apply; 0 with the message "unchanged" for a
    row without edits (nothing is sent); 7 the row edits fields the unit's kind does not
    take; 8 the MAC check failed (the message names what answered); 130 with the message
    "not started" for rows a signal kept from starting, or "interrupted" for a read it cut.
    verified: yes; no (the unit took the write but shows other values, named in the
    message); - (not written, dry run, unchanged, or the unit moved).
    SIGINT (Ctrl+C), SIGTERM, SIGHUP: no further unit is started; the rows under way finish
    and are printed, then the rows not started. A second one ends plan at once: a row
    being written is printed as interrupted (the unit may or may not have taken it).
    Exit 0 when every row has result 0 and none is verified=no; 1 otherwise; 64 for a bad
    plan, a refused edit or option; 9 when only addresses in use refused the plan; 65 when no device password can be had; 128 + the
    signal's number after a signal (130 after Ctrl+C).)",
    RunPlan,
};

} // namespace vel::velctl
