// velctl plan: the site's planned settings applied row by row, each outcome reported.
#include <algorithm>
#include <atomic>
#include <csignal>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>

#include "commands.h"
#include "progress_line.h"
#include "site/csv.h"
#include "site/plan_run.h"
#include "site_options.h"

namespace vel::velctl {
namespace {

constexpr int kDefaultJobs = 8;
constexpr int kDefaultSeconds = 2;
constexpr int kExitInterrupted = 130;
constexpr std::string_view kUsageLine = "velctl: usage: velctl [--password-file FILE] plan "
                                        "[--jobs N] [--dry-run] [--seconds S] PLAN.csv\n";

// Set by Ctrl+C; the running rows finish, no new one starts.
std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void OnInterrupt(int /*signal*/)
{
    g_interrupted.store(true);
}

struct PlanArguments {
    std::string file;
    bool dryRun = false;
    int jobs = kDefaultJobs;
    int seconds = kDefaultSeconds;
};

bool ParseArguments(std::span<const std::string_view> args, PlanArguments& parsed)
{
    bool haveFile = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--dry-run") {
            parsed.dryRun = true;
        } else if (const OptionTaken taken =
                       TakeJobsOrSeconds(args, i, parsed.jobs, parsed.seconds);
                   taken != OptionTaken::No) {
            if (taken == OptionTaken::Bad)
                return false;
        } else if (arg.starts_with("--") || haveFile) {
            std::cerr << "velctl: unexpected argument " << arg << "\n" << kUsageLine;
            return false;
        } else {
            parsed.file = std::string(arg);
            haveFile = true;
        }
    }
    if (!haveFile)
        std::cerr << kUsageLine;
    return haveFile;
}

bool ReadText(const std::string& path, std::string& text)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

// The MACs that answered each address.
std::map<std::string, std::vector<std::string>> Answered(const std::vector<TCEVELDevice>& units)
{
    std::map<std::string, std::vector<std::string>> answered;
    for (const TCEVELDevice& unit : units)
        answered[unit.IPAddress].push_back(unit.MACAddress);
    return answered;
}

} // namespace

int RunPlan(const GlobalOptions& options, std::span<const std::string_view> args)
{
    PlanArguments parsed;
    if (!ParseArguments(args, parsed))
        return kExitUsage;
    std::string text;
    if (!ReadText(parsed.file, text)) {
        std::cerr << "velctl: cannot read the plan " << parsed.file << "\n";
        return kExitUsage;
    }
    const site::PlanCheck check = site::CheckPlan(text);
    if (!check.error.empty()) {
        std::cerr << "velctl: " << parsed.file << " " << check.error << "; nothing was sent\n";
        return kExitUsage;
    }
    site::PlanRequest request;
    request.dryRun = parsed.dryRun;
    request.jobs = parsed.jobs;
    if (!LoadPassword(options, request.password))
        return kExitNoPassword;

    std::signal(SIGINT, OnInterrupt);
    const bool anyMac =
        std::ranges::any_of(check.rows, [](const auto& r) { return !r.mac.empty(); });
    if (anyMac) {
        // A search that cannot be sent answers nothing: every MAC row then fails its check.
        if (const auto units = SearchUnits(parsed.seconds, false))
            request.answered = Answered(*units);
    }
    ProgressLine progress;
    const std::vector<site::PlanOutcome> outcomes =
        site::RunPlan(check.rows, request, g_interrupted,
                      [&progress](const site::Progress& state) { progress.Show(state); });
    progress.Finish();

    bool allGood = true;
    std::string table = site::CsvLine({"address", "result", "message", "verified"});
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        const site::PlanOutcome& outcome = outcomes[i];
        allGood = allGood && outcome.result == 0 && outcome.verified != "no";
        table += site::CsvLine({check.rows[i].address, std::to_string(outcome.result),
                                outcome.message, outcome.verified});
    }
    std::cout.write(table.data(), static_cast<std::streamsize>(table.size()));
    std::cout.flush();
    if (g_interrupted.load())
        return kExitInterrupted;
    return allGood ? 0 : 1;
}

} // namespace vel::velctl
