// velctl inventory: every target unit read, as one CSV table on stdout.
#include <iostream>
#include <string>

#include "commands.h"
#include "core/byte_escaping.h"
#include "progress_line.h"
#include "site/csv.h"
#include "site/inventory.h"
#include "site_options.h"
#include "terminal.h"

namespace vel::velctl {
namespace {

constexpr int kDefaultJobs = 64;
constexpr int kDefaultSeconds = 2;
constexpr std::string_view kUsageLine =
    "velctl: usage: velctl [--password-file FILE] inventory [--jobs N] [--seconds S] TARGET...\n";

struct InventoryArguments {
    site::Targets targets;
    int jobs = kDefaultJobs;
    int seconds = kDefaultSeconds;
};

bool ParseArguments(std::span<const std::string_view> args, InventoryArguments& parsed)
{
    bool anyTarget = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (const OptionTaken taken = TakeJobsOrSeconds(args, i, parsed.jobs, parsed.seconds);
            taken != OptionTaken::No) {
            if (taken == OptionTaken::Bad)
                return false;
        } else if (arg.starts_with("--")) {
            std::cerr << "velctl: unknown option " << arg << "\n";
            return false;
        } else if (const auto refusal = site::AddTarget(arg, parsed.targets)) {
            std::cerr << "velctl: " << *refusal << "\n";
            return false;
        } else {
            anyTarget = true;
        }
    }
    if (!anyTarget)
        std::cerr << kUsageLine;
    return anyTarget;
}

// A file or a pipe gets the units' bytes as they are, a lossless record; a terminal gets
// their control bytes escaped, so that no unit can move the cursor or retitle the window.
void Print(site::CsvRecord record, bool toTerminal)
{
    if (toTerminal) {
        for (std::string& field : record)
            field = ToolsUnit::EscapeControlBytes(field);
    }
    const std::string line = site::CsvLine(record);
    std::cout.write(line.data(), static_cast<std::streamsize>(line.size()));
}

} // namespace

int RunInventory(const GlobalOptions& options, std::span<const std::string_view> args)
{
    InventoryArguments parsed;
    if (!ParseArguments(args, parsed))
        return kExitUsage;
    site::InventoryRequest request;
    request.targets = std::move(parsed.targets);
    request.jobs = parsed.jobs;
    if (!LoadPassword(options, request.password))
        return kExitNoPassword;

    bool searchFailed = false;
    if (request.targets.search) {
        const auto units = SearchUnits(parsed.seconds, false);
        searchFailed = !units;
        if (units)
            request.identities = site::IdentitiesByAddress(*units);
    }

    const bool toTerminal = IsTerminal(stdout);
    Print(site::InventoryHeader(), toTerminal);
    bool allRead = true;
    ProgressLine progress;
    site::ReadInventory(
        request,
        [&](const site::InventoryRow& row) {
            if (!site::IsListed(row))
                return;
            allRead = allRead && row.result == 0;
            Print(site::InventoryRecord(row), toTerminal);
        },
        [&progress](const site::Progress& state) { progress.Show(state); });
    progress.Finish();
    std::cout.flush();
    return allRead && !searchFailed ? 0 : 1;
}

} // namespace vel::velctl
