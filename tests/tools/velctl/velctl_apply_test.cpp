/*
 * Runs velctl apply as a child process and compares its exit code, its printed list or error, and
 * what reached the unit. Simulated units log the bodies posted to them, and an empty log shows
 * that nothing was written; two tests use HTTP servers of their own to count connections or refuse
 * the write. Each test has unit addresses of its own. The exit codes expected are 0 for success,
 * 64 for refused input, 1 for a login failure, 2 for no answer, 6 for unusable values read from
 * the unit and 9 for an address in use.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/fixtures.h"
#include "support/loopback_http_server.h"
#include "support/private_files.h"
#include "support/scripted_http_server.h"
#include "support/simulated_unit.h"
#include "support/skip.h"

// velctl apply against simulated units on loopback addresses 127.0.86.x.
namespace vel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kPassword = "secret12";
constexpr auto kVelctlTimeout = 20s;

// A missing file reads as an empty string, so a log never created and an empty log both count as
// no write.
std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// Matches a whole line by framing it with newlines: B3=50 is not found in N8B3=50 or B3=500. The
// newline put in front lets the first line match; the last line needs one of its own in output.
bool HasLine(const std::string& output, const std::string& line)
{
    return ("\n" + output).find("\n" + line + "\n") != std::string::npos;
}

// s_dir is static because the static suite hooks create and remove the folder once for all the
// tests.
class VelctlApply : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = MakeTemporaryFolder("velctl-apply");
        WritePrivateLine(s_dir / "password", kPassword);
        WritePrivateLine(s_dir / "wrong-password", "secret13");
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // A simulated unit; null when it did not start.
    static std::unique_ptr<SimulatedUnit> StartUnit(const std::string& address,
                                                    const std::string& kind,
                                                    const std::vector<std::string>& sets = {})
    {
        auto unit = std::make_unique<SimulatedUnit>(SimulatedUnit::Options{
            .address = address, .kind = kind, .password = kPassword, .settings = sets});
        // Returning null lets START_UNIT skip the test instead of failing it where a unit cannot
        // start.
        if (!unit->Ready())
            unit.reset();
        return unit;
    }

    static ProcessResult Velctl(std::vector<std::string> args,
                                const std::string& passwordFile = "password")
    {
        args.insert(args.begin(), {ProgramPath("velctl"), "--password-file", s_dir / passwordFile});
        return RunProcess(args, kVelctlTimeout);
    }

    static inline fs::path s_dir;
};

// GTEST_SKIP returns from the enclosing function, so this belongs directly in a test body. The
// unit it declares there lives until the test ends.
#define START_UNIT(unit, ...)                                                                      \
    const auto unit = StartUnit(__VA_ARGS__);                                                      \
    if (!(unit))                                                                                   \
    GTEST_SKIP() << "the simulated unit did not start"

// The name has a leading space and a trailing tab here, yet the output must equal the same fixture
// list as the write test, which passes a plain hall-3. That covers the trimming and also holds a
// dry run to the list a write prints.
TEST_F(VelctlApply, DryRunPrintsTheListWithoutThePasswordAndWritesNothing)
{
    START_UNIT(unit, "127.0.86.1", "terminal");
    const ProcessResult result =
        Velctl({"apply", "127.0.86.1", "--dry-run", "DHCPNameEdit= hall-3\t", "VolumeEdit=60",
                "StreamTypeEdit=2", "StreamIPAddrEdit=10.0.0.5:5000"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Joined(FixtureLines("velctl_apply_terminal.list")));
    EXPECT_EQ(ReadFile(unit->PostLog()), "");
}

// Checks the write from both sides: the exact body the unit logged, then a separate velctl read.
// The body also carries fields that no edit named, so values such as S462 and B3 are posted too
// and must appear in that read.
TEST_F(VelctlApply, WriteChangesWhatTheNextReadShows)
{
    START_UNIT(unit, "127.0.86.2", "terminal");
    const ProcessResult result =
        Velctl({"apply", "127.0.86.2", "DHCPNameEdit=hall-3", "VolumeEdit=60", "StreamTypeEdit=2",
                "StreamIPAddrEdit=10.0.0.5:5000"});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(result.out, Joined(FixtureLines("velctl_apply_terminal.list")));
    EXPECT_EQ(ReadFile(unit->PostLog()),
              "L=uiradvanced.html&a=secret12&B277b7=0&B0=192&B1=168&B2=0&B3=50&N8B0=255&"
              "N8B1=255&N8B2=255&N8B3=0&B4=192&B5=168&B6=0&B7=1&B64=0&B65=0&B66=0&B67=0&"
              "S98=hall-3&S444=hall-3&S462=hall&B244=60&S700=rtp%3A%2F%2F0.0.0.0%3A5555&"
              "S800=brtp%3A%2F%2F10.0.0.5%3A5000&S900=&W283=65480&P1=secret12\n");

    const ProcessResult read = Velctl({"read", "127.0.86.2"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    for (const char* line : {"S98=hall-3", "S444=hall-3", "B244=60", "S800=brtp://10.0.0.5:5000",
                             "S462=hall", "B277b7=0", "B3=50"})
        EXPECT_TRUE(HasLine(read.out, line)) << line << " in\n" << read.out;
}

TEST_F(VelctlApply, CentralUnitGetsItsStreamSettingsAndFourPasswordLines)
{
    START_UNIT(unit, "127.0.86.3", "central");
    const std::vector<std::string> expected = FixtureLines("velctl_apply_central.list");
    const std::vector<std::string> edits = {"StreamConnTypeGLEdit=0", "StreamBitrateGLEdit=6"};

    std::vector<std::string> args = {"apply", "127.0.86.3", "--dry-run"};
    args.insert(args.end(), edits.begin(), edits.end());
    const ProcessResult dryRun = Velctl(args);
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_EQ(dryRun.out, Joined(expected));
    EXPECT_EQ(ReadFile(unit->PostLog()), "");

    // Index 2 is --dry-run, after apply and the address; removing it turns the same command into a
    // write that must print the same list.
    args.erase(args.begin() + 2);
    const ProcessResult write = Velctl(args);
    EXPECT_EQ(write.exitCode, 0) << write.err;
    EXPECT_EQ(write.out, Joined(expected));
    const std::string body = ReadFile(unit->PostLog());
    EXPECT_TRUE(body.ends_with("&S122=secret12&S130=secret12&S138=secret12&S146=secret12\n"))
        << body;

    const ProcessResult read = Velctl({"read", "127.0.86.3"});
    ASSERT_EQ(read.exitCode, 0) << read.err;
    for (const char* line : {"B527=7", "B528=3", "S1042=", "W513=0", "B505=40", "B486=1"})
        EXPECT_TRUE(HasLine(read.out, line)) << line << " in\n" << read.out;
}

// Each case is a dry run on the same unit, so no case changes what the next one reads.
TEST_F(VelctlApply, EditsAreTakenAsTheWindowTakesThem)
{
    START_UNIT(unit, "127.0.86.4", "terminal");
    const struct {
        std::vector<std::string> edits;
        std::vector<std::string> lines;
    } cases[] = {
        {{"StreamTypeEdit=1", "StreamIPAddrEdit=239.1.2.9"}, {"S800=rtp://239.1.2.9:4444"}},
        {{"StreamTypeEdit=0", "StreamIPAddrEdit=239.1.2.9"}, {"S800=rtp://0.0.0.0:4444"}},
        {{"StreamTypeEdit=3", "StreamIPAddrEdit=http://10.0.0.1/a"}, {"S800=http://10.0.0.1/a"}},
        {{"NewGWEdit= 192.168.0.254\t"}, {"B4=192", "B7=254"}},
        {{"NewGWEdit="}, {"B4=0", "B7=0"}},
        {{"NewDNSEdit=8.8.4.4 "}, {"B64=8", "B67=4"}},
        {{"IsIpAddressStatic=0", "NewDNSEdit=8.8.4.4"}, {"B0=0", "N8B0=0", "B4=0", "B64=0"}},
        {{"NewIPAddressEdit=192.168.000.010"}, {"B2=0", "B3=10"}},
        {{"VolumeEdit=007"}, {"B244=7"}},
        {{"DHCPNameEdit=first", "DHCPNameEdit=hall_2-a"}, {"S98=hall_2-a", "S444=hall_2-a"}},
        {{"SNMPLocEdit= floor.2,a "}, {"S462=floor.2,a"}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"apply", "127.0.86.4", "--dry-run"};
        args.insert(args.end(), c.edits.begin(), c.edits.end());
        const ProcessResult result = Velctl(args);
        EXPECT_EQ(result.exitCode, 0) << c.edits[0] << ": " << result.err;
        for (const std::string& line : c.lines)
            EXPECT_TRUE(HasLine(result.out, line)) << c.edits[0] << ": " << line << " in\n"
                                                   << result.out;
    }
    EXPECT_EQ(ReadFile(unit->PostLog()), "");
}

// What the window colours red is refused, names included, with the field named.
TEST_F(VelctlApply, RedValuesAreRefusedAndNothingIsWritten)
{
    START_UNIT(unit, "127.0.86.11", "terminal");
    // Trimming reaches only the ends: " floor 2 " still has an inner space and is refused, while
    // the test above accepts " floor.2,a ".
    const struct {
        std::string edit;
        std::string error;
    } cases[] = {
        {"DHCPNameEdit=Зал", "DHCPNameEdit: not a name of Latin letters"},
        {"DHCPNameEdit=hall 3!", "DHCPNameEdit: not a name of Latin letters"},
        {"SNMPLocEdit= floor 2 ", "SNMPLocEdit: not a location of Latin letters"},
        {"NewIPAddressEdit=999.1.1.1", "NewIPAddressEdit: not a valid unit address"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = Velctl({"apply", "127.0.86.11", c.edit});
        EXPECT_EQ(result.exitCode, 64) << c.edit;
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.edit;
    }
    EXPECT_EQ(ReadFile(unit->PostLog()), "");
}

// A scripted server stands at the unit's port to count connections. Zero at the end shows that
// each refusal came from the arguments alone, before any read.
TEST_F(VelctlApply, BadArgumentsAreRefusedBeforeAnythingIsSent)
{
    const std::string address = "127.0.86.5";
    ScriptedHttpServer unit(address, 65480, {Send(HttpAnswer(200, "OK", "ID 6"))});
    SKIP_UNLESS_BOUND(unit, address, 65480);
    // Several values lie one step outside the range: 101 for the volume, 4 for the stream type, 7
    // for the bitrate. Field names are case-sensitive, and one bad edit refuses the command even
    // after a good one. The unit address, unlike the edit values, is not trimmed, so a leading
    // space is an error.
    const struct {
        std::vector<std::string> args;
        std::string error; // a text the message holds
    } cases[] = {
        {{"apply", address, "Bogus=1"}, "Bogus"},
        {{"apply", address, "newipaddressedit=1.2.3.4"}, "newipaddressedit"},
        {{"apply", address, "DHCPNameEdit"}, "DHCPNameEdit"},
        {{"apply", address, "VolumeEdit=101"}, "VolumeEdit"},
        {{"apply", address, "VolumeEdit=abc"}, "VolumeEdit"},
        {{"apply", address, "VolumeEdit="}, "VolumeEdit"},
        {{"apply", address, "StreamTypeEdit=4"}, "StreamTypeEdit"},
        {{"apply", address, "StreamConnTypeGLEdit=-1"}, "StreamConnTypeGLEdit"},
        {{"apply", address, "StreamBitrateGLEdit=7"}, "StreamBitrateGLEdit"},
        {{"apply", address, "IsIpAddressStatic=2"}, "IsIpAddressStatic"},
        {{"apply", address, "--dry-run", "VolumeEdit=60", "StreamTypeEdit=x"}, "StreamTypeEdit"},
        {{"apply", "127.0.86.300", "VolumeEdit=60"},
         "Не указан IP адрес или IP-адрес неправильный!\n"},
        {{"apply", " " + address}, "Не указан IP адрес или IP-адрес неправильный!\n"},
        {{"apply"}, "usage"},
        {{"apply", "--dry-run"}, "usage"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = Velctl(c.args);
        EXPECT_EQ(result.exitCode, 64) << c.args.back();
        EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "") << c.args.back();
    }
    EXPECT_EQ(unit.Connections(), 0);
}

// The page read succeeds and only the POST answers 401, so the error has to come from the write
// step.
TEST_F(VelctlApply, PasswordRefusedOnTheWriteIsAnAuthorisationError)
{
    const std::string address = "127.0.86.6";
    const auto routes = [](httplib::Server& server) {
        // A unit on automatic addressing: its address, mask and gateway are all zeros.
        std::string page = "<html><form>";
        for (const char* name :
             {"B0", "B1", "B2", "B3", "N8B0", "N8B1", "N8B2", "N8B3", "B4", "B5", "B6", "B7"})
            page += std::string("<input type=text name=") + name + " size=3 value=0>";
        page += "</form></html>";
        UnitPages("Basic OnNlY3JldDEy",
                  {{"/uiadvanced.html", page}, {"/status", "Firmware ID 6"}})(server);
        server.Post("/setup.cgi", [](const httplib::Request&, httplib::Response& response) {
            response.status = 401;
            response.set_header("WWW-Authenticate", "Basic realm=\"unit\"");
        });
    };
    LoopbackHttpServer unit(address, 65480, routes);
    SKIP_UNLESS_BOUND(unit, address, 65480);

    const ProcessResult result = Velctl({"apply", address});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Ошибка авторизации\n");
    // The list is printed even though the write fails, with the password shown as stars.
    EXPECT_TRUE(result.out.starts_with("L=uiradvanced.html\na=***\nB277b7=0\nB0=0\n"))
        << result.out;
    const std::vector<SeenRequest> requests = unit.Requests();
    // Calling back() on an empty vector is undefined, so an empty list must stop the test here.
    ASSERT_FALSE(requests.empty());
    EXPECT_EQ(requests.back().method, "POST");
}

// Covers two ways the read ahead of a write can fail: secret13 against a unit that expects
// secret12 gives exit code 1, and an address where the test starts no unit gives 2.
TEST_F(VelctlApply, ReadFailuresEndAsTheReadDoes)
{
    START_UNIT(unit, "127.0.86.7", "terminal");
    const ProcessResult refused = Velctl({"apply", "127.0.86.7"}, "wrong-password");
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "Ошибка авторизации\n");
    EXPECT_EQ(refused.out, "");

    const ProcessResult absent = Velctl({"apply", "127.0.86.99", "VolumeEdit=60"});
    EXPECT_EQ(absent.exitCode, 2);
    EXPECT_EQ(absent.err, "Нет ответа от ВЕЛ IP\n");
    EXPECT_EQ(absent.out, "");
    EXPECT_EQ(ReadFile(unit->PostLog()), "");
}

// No edits are given, so the bad value comes from the unit itself: B3=300 does not fit an address
// byte, and abc in B505 is not a number. Both end with 6 rather than 64, the code for bad
// arguments.
TEST_F(VelctlApply, ValuesTheWindowCannotTakeEndBeforeTheList)
{
    START_UNIT(terminal, "127.0.86.8", "terminal", {"B3=300"});
    START_UNIT(central, "127.0.86.9", "central", {"B505=abc"});
    START_UNIT(valid, "127.0.86.10", "central");
    const struct {
        std::vector<std::string> args;
        std::string error;
    } cases[] = {
        {{"apply", "127.0.86.8"}, "SplitBytes: Неправильный IP-адрес!\n"},
        {{"apply", "127.0.86.9"}, "'abc' is not a valid integer value\n"},
    };
    for (const auto& c : cases) {
        const ProcessResult result = Velctl(c.args);
        EXPECT_EQ(result.exitCode, 6) << c.args.back();
        EXPECT_EQ(result.err, c.error);
        EXPECT_EQ(result.out, "");
    }
    for (const SimulatedUnit* unit : {terminal.get(), central.get(), valid.get()})
        EXPECT_EQ(ReadFile(unit->PostLog()), "");
}

// The suite runs in a network namespace of its own: another unit's address connects, an address
// where nothing listens refuses (both in use), and a network without a route is free.
TEST_F(VelctlApply, NewAddressInUseIsRefusedBeforeAnythingIsWritten)
{
    START_UNIT(unit, "127.0.86.20", "terminal");
    START_UNIT(other, "127.0.86.21", "terminal");
    const std::string nothingWritten =
        "; nothing was written (--allow-address-in-use writes all the same)\n";
    // The second case repeats the first with --dry-run: the address check applies even when
    // nothing would be written.
    const struct {
        std::vector<std::string> args;
        std::string error;
    } refused[] = {
        {{"NewIPAddressEdit=127.0.86.21", "NewGWEdit="},
         "velctl: 127.0.86.21 is in use (answers on port 65480)" + nothingWritten},
        {{"--dry-run", "NewIPAddressEdit=127.0.86.21", "NewGWEdit="},
         "velctl: 127.0.86.21 is in use (answers on port 65480)" + nothingWritten},
        {{"NewIPAddressEdit=127.0.86.22", "NewGWEdit="},
         "velctl: 127.0.86.22 is in use (answers on port 65480)" + nothingWritten},
    };
    for (const auto& c : refused) {
        std::vector<std::string> args = {"apply", "127.0.86.20"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ProcessResult result = Velctl(args);
        EXPECT_EQ(result.exitCode, 9) << c.args.front() << ": " << result.err;
        EXPECT_TRUE(result.err.ends_with(c.error)) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(ReadFile(unit->PostLog()), "");

    // This address counts as free, so the dry run goes through and its first byte appears as
    // B0=203.
    const ProcessResult free =
        Velctl({"apply", "127.0.86.20", "--dry-run", "NewIPAddressEdit=203.0.113.9", "NewGWEdit="});
    EXPECT_EQ(free.exitCode, 0) << free.err;
    EXPECT_TRUE(HasLine(free.out, "B0=203")) << free.out;

    // The option lets the write through although the other unit still answers. The bytes 127, 0,
    // 86 and 21 must reach the edited unit as B0 to B3, and the unit already at that address must
    // receive no write.
    const ProcessResult forced = Velctl({"apply", "127.0.86.20", "--allow-address-in-use",
                                         "NewIPAddressEdit=127.0.86.21", "NewGWEdit="});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(ReadFile(unit->PostLog()).find("&B0=127&B1=0&B2=86&B3=21&"), std::string::npos);
    EXPECT_EQ(ReadFile(other->PostLog()), "");
}

} // namespace
} // namespace vel::test
