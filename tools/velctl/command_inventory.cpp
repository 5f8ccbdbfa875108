// velctl inventory: every target unit read, as one CSV table on stdout.
#include <algorithm>
#include <string>

#include "site/inventory.h"
#include "site/job_defaults.h"
#include "site/list_separator.h"
#include "site/spreadsheet_text.h"
#include "velctl/commands.h"
#include "velctl/interruption.h"
#include "velctl/output.h"
#include "velctl/progress_line.h"
#include "velctl/shared_steps.h"
#include "velctl/site_options.h"
#include "velctl/table_output.h"

namespace vel::velctl {
namespace {

struct InventoryArguments {
    site::Targets targets;
    int jobs = site::kInventoryJobs;
    int seconds = site::kSearchSeconds;
    bool excel = false;
};

// Reads the arguments from left to right, and the first one that settles the matter ends the loop:
// --help before a bad argument shows the help, after it the bad argument is reported.
ParsedArguments<InventoryArguments> ParseArguments(std::span<const std::string_view> args)
{
    using Parsed = ParsedArguments<InventoryArguments>;
    Parsed parsed;
    InventoryArguments& request = parsed.request;
    bool anyTarget = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help")
            return Parsed::Help();
        if (arg == "--excel") {
            request.excel = true;
        } else if (TakenOption taken = TakeJobsOrSeconds(args, i, request.jobs, request.seconds);
                   taken.taken != OptionTaken::No) {
            // Reached for a good option as well as a bad one; a good one needs nothing more. This
            // branch has to stand before the general test for "--", which would refuse --jobs as
            // unknown.
            if (taken.taken == OptionTaken::Bad)
                return Parsed::Bad(std::move(taken.error));
        } else if (arg.starts_with("--")) {
            return Parsed::Bad(Joined("unknown option ", arg));
        } else if (const auto refusal = site::AddTarget(arg, request.targets)) {
            // AddTarget does the adding itself and returns text only when it refuses the argument.
            return Parsed::Bad(*refusal);
        } else {
            anyTarget = true;
        }
    }
    // Options alone do not make an inventory; at least one target is required.
    if (!anyTarget)
        return Parsed::Bad();
    return parsed;
}

int RunInventory(const GlobalOptions& options, std::span<const std::string_view> args)
{
    // Not const, because the targets are moved out of it below.
    ParsedArguments<InventoryArguments> arguments = ParseArguments(args);
    if (const std::optional<int> exit = HelpOrUsageError(arguments, kInventoryCommand))
        return *exit;
    InventoryArguments& parsed = arguments.request;
    site::InventoryRequest request;
    request.targets = std::move(parsed.targets);
    request.jobs = parsed.jobs;
    // Looked up before the search and the first read, so a missing password costs no network
    // traffic.
    if (!LoadPassword(options, request.password))
        return kExitNoPassword;

    ProgressLine progress;
    // Built on progress, which therefore has to be declared first. Only --excel asks for the list
    // separator; otherwise it is a comma.
    TableOutput output(parsed.excel ? site::ExcelListSeparator() : ',', progress);
    // A second signal cuts the reads under way: their rows come at once, as interrupted.
    std::stop_source cut;
    // The handler holds a reference to cut, so the interruption is declared after it and destroyed
    // before it.
    const Interruption interruption([&cut](int /*exitCode*/) { cut.request_stop(); });
    // The two tokens keep the two signals apart: the first only stops new units, the second also
    // ends reads that have begun.
    const site::StopRequests stop{.noNewUnits = interruption.Token(), .cutReads = cut.get_token()};

    // A failed search does not end the command: addresses named directly are still read, and the
    // failure shows only in the exit code.
    bool searchFailed = false;
    if (request.targets.search) {
        const auto units = SearchUnits(parsed.seconds, false, stop.noNewUnits);
        searchFailed = !units;
        if (units)
            request.identities = site::IdentitiesByAddress(*units);
    }

    // A BOM counts only as the first bytes of the output, so it goes ahead of the header.
    if (parsed.excel)
        output.Raw(site::kUtf8Bom);
    // Printed before any unit is read, so a run that lists no unit still gives a table with its
    // header.
    output.Row(site::InventoryHeader());
    bool allRead = true;
    // Looked up by name, once, so that the callback keeps writing to the right cells if columns
    // are added or moved.
    const std::size_t resultColumn = site::InventoryColumn(site::kResultColumn);
    const std::size_t messageColumn = site::InventoryColumn(site::kMessageColumn);
    site::ReadInventory(
        request, stop,
        [&](const site::InventoryRow& row) {
            // A row left out here does not count towards allRead either, so it cannot turn the
            // exit code into a failure.
            if (!site::IsListed(row))
                return;
            site::CsvRecord record = site::InventoryRecord(row);
            // The record is made as for any other row; then the result and message are replaced to
            // say that the read was cut, not that the unit failed.
            if (row.interrupted) {
                record[resultColumn] = std::to_string(kExitInterrupted);
                record[messageColumn] = "interrupted";
            }
            // Once false it stays false, so a single failed row decides the exit code. There is no
            // lock here: the callback has to be called for one row at a time.
            allRead = allRead && row.result == core::DeviceResult::Ok;
            output.Row(std::move(record));
        },
        [&output](const site::Progress& state) { output.Progress(state); });
    // Closes the progress line before the command ends, on the interrupted path as well.
    progress.Finish();
    // The signal's code takes precedence over the state of the rows, so a script can tell a
    // stopped run from one with failed units.
    if (interruption.Requested())
        return interruption.ExitCode();
    // Ten good rows after a failed search still give kExitSomeFailed, since units may be absent
    // from the table.
    return allRead && !searchFailed ? kExitOk : kExitSomeFailed;
}

} // namespace

// The help repeats the defaults, limits and interruption results as plain text; keep it in step
// with the constants and the code above.
const Command kInventoryCommand = {
    "inventory",
    "reads many units into one CSV table",
    R"(inventory [--jobs N] [--seconds S] [--excel] TARGET...
    Reads every target unit, at most N at once (1 to 256, default 64), and prints a CSV
    table (RFC 4180, CRLF line ends): the header
    address,mac,type,version,name,result,message, the window's 16 fields under apply's
    FIELD names, then the 63 names of the settings list; then one row per unit in
    ascending address order, each printed as soon as every row before it is done. mac, type, version and name come from the search when
    the unit answered it; result is the exit code "read" gives for the unit (0 to 5),
    message the failure's text. The fields hold what the window shows after the fill, in
    the forms apply takes, for the fields of the unit's kind (the others are empty); the
    63 values are the unit's list byte for byte; both only for result 0. A cell that begins
    with =, +, -, @, a tab, CR or an apostrophe gets an apostrophe in front, so that no
    spreadsheet takes it for a formula; plan takes it off again. Edited in a spreadsheet
    and saved, the table is a plan: see plan.
    --excel: the table as Excel opens it by a double click on this machine: UTF-8 with a
    BOM, and on Windows the list separator of the user's regional settings (";" elsewhere,
    as Excel in a Russian locale has it). Use it for a table that is to be opened in Excel.
    A TARGET is an address (10.0.0.5), an inclusive range (10.0.0.5-10.0.0.40), a network
    (10.0.1.0/24: its host addresses; at most 65536 addresses) or the word discover (one
    search as "discover" runs it, S seconds long, default 2). An address named on its own
    always has a row; of the others only addresses where a unit answered HTTP (any result
    but 2). An address reached by several targets is read once. On a terminal, one
    progress line on stderr, and control bytes and backslashes of the values escaped as
    \xHH (a file or a pipe gets them unchanged).
    SIGINT (Ctrl+C), SIGTERM, SIGHUP: no further unit is read; the reads under way finish
    and their rows are printed. A second one cuts those reads: their rows come at once
    with result 130 and the message "interrupted".
    Exit 0 when every row has result 0; 1 when any row has another (or the search could
    not be sent or listen); 64 for a bad target or option; 65 when no device password can
    be had; 128 + the signal's number after a signal (130 after Ctrl+C).)",
    RunInventory,
};

} // namespace vel::velctl
