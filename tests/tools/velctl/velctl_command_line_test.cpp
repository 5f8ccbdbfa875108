// velctl's command line before any work starts: the help, the version and every usage error,
// byte for byte. Nothing here reaches the network: every command line is refused before a
// password is looked for or a unit is contacted.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "velconfig_version.h"

namespace vel::test {
namespace {

using namespace std::chrono_literals;

// Runs the velctl program as a child process, one process per command line, and compares its exit
// code, stdout and stderr with the expected ones. Velctl puts the program's path in front of the
// arguments and hands RunProcess a limit of 20 s. Usage errors come from one table, where the
// expected stderr is an optional reason line followed by a synopsis constant. The version and help
// tests look at stdout instead. The tests share nothing but constants, so their order does not
// matter.
ProcessResult Velctl(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{ProgramPath("velctl")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, 20s);
}

// What a command prints after its error line: its synopsis and where the rest is.
std::string Synopsis(const std::string& command, const std::string& arguments)
{
    // Synopsis("read", "ADDRESS") gives "Usage: velctl read ADDRESS", then "(velctl read --help
    // tells its whole usage)", each with its newline. The last newline counts, because stderr is
    // compared whole.
    return "Usage: velctl " + command + " " + arguments + "\n(velctl " + command +
           " --help tells its whole usage)\n";
}

// Expected while no known command has been found on the line. Its hint stands on the usage line
// itself, so Synopsis cannot build it.
const std::string kGlobalSynopsis =
    "Usage: velctl [--password-file FILE] COMMAND ... (velctl --help lists the commands)\n";
const std::string kRead = Synopsis("read", "ADDRESS");
const std::string kApply = Synopsis(
    "apply", "ADDRESS [--from FILE] [--dry-run] [--allow-address-in-use] [FIELD=VALUE ...]");
const std::string kDiscover = Synopsis("discover", "[--seconds N]");
const std::string kInventory =
    Synopsis("inventory", "[--jobs N] [--seconds S] [--excel] TARGET...");
const std::string kPlan =
    Synopsis("plan", "[--jobs N] [--dry-run] [--allow-address-in-use] [--seconds S] PLAN.csv");

TEST(VelctlCommandLine, EveryUsageErrorSaysWhyThenTheSynopsisAndExits64)
{
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{}, kGlobalSynopsis},
        {{"--password-file"}, "velctl: unknown option --password-file\n" + kGlobalSynopsis},
        {{"--bogus", "read"}, "velctl: unknown option --bogus\n" + kGlobalSynopsis},
        {{"--password-file", "f"}, kGlobalSynopsis},
        {{"reed", "--help"}, "velctl: unknown command reed\n" + kGlobalSynopsis},
        {{"read"}, kRead},
        {{"read", "10.0.0.1", "10.0.0.2"}, kRead},
        {{"apply"}, kApply},
        {{"apply", "--dry-run"}, kApply},
        {{"apply", "10.0.0.1", "--from"}, kApply},
        {{"apply", "10.0.0.1", "--from", "a", "--from", "b"}, kApply},
        {{"apply", "--force", "10.0.0.1"}, "velctl: unknown option --force\n" + kApply},
        {{"apply", "10.0.0.1", "NoSuchField=1"}, "velctl: unknown field 'NoSuchField'\n" + kApply},
        // Control bytes of an argument reach the terminal escaped.
        {{"apply", "10.0.0.1",
          "Bad\x1b"
          "Field=1"},
         "velctl: unknown field 'Bad\\x1bField'\n" + kApply},
        {{"apply", "10.0.0.1", "VolumeEdit=\x01"},
         "velctl: bad value '\\x01' for VolumeEdit: a whole number from 0 to 100\n" + kApply},
        {{"discover", "--seconds"}, kDiscover},
        {{"discover", "--seconds", "0"}, kDiscover},
        {{"discover", "2"}, kDiscover},
        {{"inventory"}, kInventory},
        {{"inventory", "--excel"}, kInventory},
        {{"inventory", "--jobs", "0", "10.0.0.1"},
         "velctl: --jobs takes a whole number from 1 to 256\n" + kInventory},
        {{"inventory", "10.0.0.1", "--seconds"},
         "velctl: --seconds takes a whole number of seconds from 1 to 86400\n" + kInventory},
        {{"inventory", "--all"}, "velctl: unknown option --all\n" + kInventory},
        {{"inventory", "10.0.0.9-10.0.0.1"},
         "velctl: target 10.0.0.9-10.0.0.1 ends before it starts\n" + kInventory},
        {{"inventory", "10.0.0.0/8"},
         "velctl: target 10.0.0.0/8 covers more than 65536 addresses\n" + kInventory},
        {{"plan"}, kPlan},
        {{"plan", "--dry-run"}, kPlan},
        {{"plan", "a.csv", "b.csv"}, "velctl: unexpected argument b.csv\n" + kPlan},
        {{"plan", "--force", "a.csv"}, "velctl: unexpected argument --force\n" + kPlan},
        {{"plan", "--seconds", "86401", "a.csv"},
         "velctl: --seconds takes a whole number of seconds from 1 to 86400\n" + kPlan},
        {{"plan", "a.csv", "--jobs", "257"},
         "velctl: --jobs takes a whole number from 1 to 256\n" + kPlan},
    };
    for (const auto& c : cases) {
        // Names the arguments of a failing row. The checks below are EXPECT, so one bad row does
        // not hide those after it.
        SCOPED_TRACE(testing::PrintToString(c.args));
        const ProcessResult result = Velctl(c.args);
        EXPECT_EQ(result.exitCode, 64);
        // Usage text belongs on stderr, so a script that captures stdout gets nothing it could
        // take for data.
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err, c.err);
    }
}

TEST(VelctlCommandLine, VersionIsPrintedWhereverItStandsAmongTheGlobalOptions)
{
    // The last line shows that --version wins over a complete command after it: the version is
    // printed and the exit code is 0, with no word about the address.
    const std::vector<std::string> lines[] = {
        {"--version"},
        {"--password-file", "f", "--version"},
        {"--version", "read", "10.0.0.1"},
    };
    for (const auto& args : lines) {
        SCOPED_TRACE(testing::PrintToString(args));
        const ProcessResult result = Velctl(args);
        EXPECT_EQ(result.exitCode, 0);
        // VEL_VERSION is joined to its neighbours by the compiler, so it must stay a macro for a
        // string literal.
        EXPECT_EQ(result.out, "velctl " VEL_VERSION "\n");
        EXPECT_EQ(result.err, "");
    }
    // After the command it is no global option: read takes it for an address.
    const ProcessResult read = Velctl({"read", "--version"});
    EXPECT_EQ(read.exitCode, 64);
    EXPECT_EQ(read.out, "");
}

TEST(VelctlCommandLine, HelpNamesTheVersionOption)
{
    const ProcessResult help = Velctl({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    // The leading newline and the exact blanks pin the option to a line of its own and to its
    // column in the list.
    EXPECT_NE(help.out.find("\n  --version             prints velctl's version\n"),
              std::string::npos)
        << help.out;
}

TEST(VelctlCommandLine, EachCommandsHelpIsItsWholeUsage)
{
    // lastLine is the end of the command's help, so help that is cut short, or that has text added
    // after it, fails. Change it together with the help text.
    const struct {
        std::string command;
        std::string lastLine;
    } cases[] = {
        {"read", "65 no usable device password."},
        {"apply", "7 when FILE's VELTYPE is not the unit's kind (nothing is written)."},
        {"discover", "discovery port could not be bound (the port named on stderr)."},
        {"inventory", "be had; 128 + the signal's number after a signal (130 after Ctrl+C)."},
        {"plan", "signal's number after a signal (130 after Ctrl+C)."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        // Arguments after --help are not looked at.
        const ProcessResult help = Velctl({c.command, "--help", "--bogus"});
        EXPECT_EQ(help.exitCode, 0);
        // The blank after the command keeps a longer word with the same beginning from matching.
        EXPECT_TRUE(help.out.starts_with("Usage: velctl [--password-file FILE] " + c.command + " "))
            << help.out;
        EXPECT_TRUE(help.out.ends_with(c.lastLine + "\n")) << help.out;
        EXPECT_EQ(help.err, "");
    }
}

} // namespace
} // namespace vel::test
