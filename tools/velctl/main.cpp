// velctl: the configurator's read-out, write and search from the command line.
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "credentials/process_protection.h"
#include "velconfig_version.h"
#include "velctl/commands.h"
#include "velctl/output.h"
#include "velctl/utf8_arguments.h"

#ifdef VEL_HAVE_CREDENTIAL_STORE
#include <QCoreApplication>

#include "credentials/credential_store.h"
#endif

namespace vel::velctl {
namespace {

constexpr std::string_view kSynopsis =
    "Usage: velctl [--password-file FILE] COMMAND ... (velctl --help lists the commands)\n";

// The literal ends with a blank line, which sets it apart from the "Commands:" heading that
// Usage() appends.
constexpr std::string_view kIntro =
    R"(Usage: velctl [--password-file FILE] COMMAND ...

Reads, writes and finds ВЕЛ-500 units over the network, as the configurator window does,
and inventories and configures whole sites of them.

Global options (before the command):
  --password-file FILE  the device password is the first line of FILE (without its line end).
                        FILE must be a regular file of at most 4096 bytes whose first line
                        is not empty; a file other users can read is used with a warning.
                        Without it the password stored by the configurator is used.
  --help                this text
  --version             prints velctl's version

Values from a unit or from a discovery answer are printed with every byte below 0x20,
the byte 0x7F and the backslash written as \xHH (two lowercase hex digits), so no value
can add a line or reach the terminal as a control sequence; all other bytes (UTF-8 or
Windows-1251 names) are printed as they are. apply --from FILE reads the same escapes back.

Addresses in use: before apply or plan gives a unit a new address, velctl checks that the
address is free. It must not be the address of another unit velctl knows of (a plan's rows,
the units that answered plan's search), and nothing may answer there from this computer
within 1 s: a TCP connect to port 65480 or 80 that is taken or refused, or an ICMP echo
reply (sent where the system lets a program without privileges send one; where it does not,
stderr says so once and TCP alone decides). Silence counts as free: a unit that is switched
off cannot be told from no unit. An address in use exits 9, naming what holds it, before
anything is written. --allow-address-in-use (apply, plan) makes no such check, for a probe
known to be wrong (a firewall that answers for every address, say).

Exit 65 for every command that needs the device password when there is no usable one.

)";

// The order here is the order in the help. A command missing from this array can neither be run
// nor listed.
constexpr std::array kCommands = {&kReadCommand, &kApplyCommand, &kDiscoverCommand,
                                  &kInventoryCommand, &kPlanCommand};

// The whole help: the introduction, then every command's usage.
std::string Usage()
{
    std::string usage(kIntro);
    usage += "Commands:\n";
    for (const Command* command : kCommands) {
        // Every command but the first is preceded by a line feed, which leaves one blank line
        // between usages.
        usage += command == kCommands.front() ? "  " : "\n  ";
        for (const char c : command->usage) {
            usage += c;
            // Two spaces after each line feed shift the whole usage by the same amount, so its own
            // indentation is kept under the synopsis.
            if (c == '\n')
                usage += "  ";
        }
        usage += "\n";
    }
    return usage;
}

// What the words before the command ask for.
struct CommandLine {
    enum class Action { Run, Help, Version, Bad };
    Action action = Action::Run;
    std::string error{}; // for Bad, the line before the synopsis; empty when it says all
    GlobalOptions options{};
    // Set whenever the action is Run, so Run() may dereference it there without a test.
    const Command* command = nullptr;
    // A view into the array given to ParseCommandLine, which has to live until the command has
    // returned.
    std::span<const std::string_view> commandArgs{};
};

// Global options count only up to the first word without "--": in "read --help" the second word
// goes to the command. For "--password-file FILE read ADDRESS" the loop stops at index 2, and the
// command gets the words from index 3 on.
CommandLine ParseCommandLine(std::span<const std::string_view> args)
{
    using Action = CommandLine::Action;
    CommandLine line;
    std::size_t i = 0;
    for (; i < args.size() && args[i].starts_with("--"); ++i) {
        if (args[i] == "--help")
            return {.action = Action::Help};
        if (args[i] == "--version")
            return {.action = Action::Version};
        // The bound check protects the ++i below. As the last word, the option falls through to
        // the Bad result; given twice, the later file replaces the earlier.
        if (args[i] == "--password-file" && i + 1 < args.size()) {
            line.options.passwordFile = std::string(args[++i]);
            continue;
        }
        return {.action = Action::Bad, .error = Joined("unknown option ", args[i])};
    }
    // No command word at all: the error stays empty, so the synopsis is printed alone.
    if (i == args.size())
        return {.action = Action::Bad};
    for (const Command* known : kCommands) {
        if (known->name == args[i])
            line.command = known;
    }
    if (line.command == nullptr)
        return {.action = Action::Bad, .error = Joined("unknown command ", args[i])};
    // When the command is the last word, i + 1 equals the size and the span is empty, which
    // subspan allows.
    line.commandArgs = args.subspan(i + 1);
    return line;
}

} // namespace

std::optional<int> HelpOrUsageError(ParseOutcome outcome, std::string_view error,
                                    const Command& command)
{
    switch (outcome) {
    case ParseOutcome::Ok:
        return std::nullopt;
    case ParseOutcome::Help:
        // The usage starts with its synopsis, so the prefix completes the first line: "Usage:
        // velctl [--password-file FILE] read ADDRESS".
        Print("Usage: velctl [--password-file FILE] ", command.usage, "\n");
        return kExitOk;
    case ParseOutcome::Bad:
        break;
    }
    // Cuts the usage at its first line feed, "read ADDRESS" for read. A usage of a single line is
    // taken whole, because substr clamps the npos length.
    const std::string_view synopsis = command.usage.substr(0, command.usage.find('\n'));
    PrintError(error.empty() ? "" : Joined("velctl: ", error, "\n"), "Usage: velctl ", synopsis,
               "\n(velctl ", command.name, " --help tells its whole usage)\n");
    return kExitUsage;
}

} // namespace vel::velctl

namespace {

int Run(int argc, char** argv)
{
    using namespace vel::velctl;
    SetUpOutput();
    // These strings own the text that args, the parsed line and the command's arguments only view,
    // so they must stay alive until run returns.
    const std::vector<std::string> arguments = Utf8Arguments(argc, argv);
    // Skips the program's name. The test for an empty vector keeps the start from passing the end
    // when there is not even a name.
    const std::vector<std::string_view> args(arguments.begin() + (arguments.empty() ? 0 : 1),
                                             arguments.end());
    const CommandLine line = ParseCommandLine(args);
    switch (line.action) {
    case CommandLine::Action::Run:
        return line.command->run(line.options, line.commandArgs);
    case CommandLine::Action::Help:
        Print(Usage());
        return kExitOk;
    case CommandLine::Action::Version:
        Print("velctl " VEL_VERSION "\n");
        return kExitOk;
    case CommandLine::Action::Bad:
        break;
    }
    // Bad input goes to stderr with exit code 64, while the help and the version asked for go
    // through Print with exit code 0.
    PrintError(line.error.empty() ? "" : Joined("velctl: ", line.error, "\n"), kSynopsis);
    return kExitUsage;
}

} // namespace

int main(int argc, char** argv)
{
    // Comes before Run, hence before any command can have read a password into memory.
    vel::credentials::MarkProcessNotDumpable();
#ifdef VEL_HAVE_CREDENTIAL_STORE
    // The credential store answers through Qt's event loop.
    const QCoreApplication app(argc, argv);
    // The code is kept in a variable because the check below has to happen after the command has
    // finished but while app still exists.
    const int code = Run(argc, argv);
    // Before the application object goes: its end would wait for a store call that hangs.
    if (vel::credentials::StoreCallStillRunning())
        vel::credentials::EndProcessNow(code);
    return code;
#else
    return Run(argc, argv);
#endif
}
