/*
 * Runs velctl's read command as a child process and checks its exit code, standard output and
 * standard error for each outcome, from a full read-out down to a usage error. The suite setup
 * makes one folder with a right and a wrong password file and the settings that the simulated
 * units hold. Tests then put a unit, a test server or nothing at all on a loopback address and run
 * velctl against it. No two tests share an address, and a test skips when its unit or server does
 * not come up.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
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

// velctl read against simulated units and test servers on loopback addresses 127.0.88.x.
namespace vel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kPassword = "secret12";
// This must change together with kPassword: the test servers are given this header, while velctl
// builds its own from the password file.
const std::string kAuthorization = "Basic OnNlY3JldDEy"; // ":secret12"
constexpr auto kVelctlTimeout = 20s;

class VelctlRead : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = MakeTemporaryFolder("velctl-read");
        WritePrivateLine(s_dir / "password", kPassword);
        // Differs from kPassword in its last character only, so the unit refuses it for its value
        // and not for its form.
        WritePrivateLine(s_dir / "wrong-password", "secret13");
        // In reverse: the order of the output is the read-out's, not the unit's.
        s_pageLines = FixtureLines("velctl_read_page.list");
        // s_pageLines keeps the read order for the expected output, and the units get this
        // reversed copy. A read-out that merely echoed the unit's order would fail the comparison.
        s_settings = Joined({s_pageLines.rbegin(), s_pageLines.rend()});
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // A simulated unit holding the page lines; null when it did not start.
    static std::unique_ptr<SimulatedUnit> StartUnit(const std::string& address,
                                                    const std::string& kind)
    {
        auto unit = std::make_unique<SimulatedUnit>(SimulatedUnit::Options{
            .address = address, .kind = kind, .password = kPassword, .settingsFile = s_settings});
        // A unit that is not ready is dropped here, so callers test one pointer and skip instead
        // of failing.
        if (!unit->Ready())
            unit.reset();
        return unit;
    }

    static ProcessResult Velctl(std::vector<std::string> args,
                                const fs::path& passwordFile = s_dir / "password")
    {
        args.insert(args.begin(), {ProgramPath("velctl"), "--password-file", passwordFile});
        return RunProcess(args, kVelctlTimeout);
    }

    static inline fs::path s_dir;
    // Every value the read-out takes from the configuration page, in read order.
    static inline std::vector<std::string> s_pageLines;
    static inline std::string s_settings;
};

TEST_F(VelctlRead, PrintsTheSixtyThreeLinesOfEachUnitKind)
{
    const std::vector<std::vector<std::string>> kinds = {{"terminal", "127.0.88.1", "VELTN"},
                                                         {"central", "127.0.88.2", "VELGL"},
                                                         {"unknown", "127.0.88.3", "VELUNK"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind[0]);
        const auto unit = StartUnit(kind[1], kind[0]);
        // GTEST_SKIP returns from the whole test, so the kinds after this one are not tried
        // either.
        if (!unit)
            GTEST_SKIP() << "the simulated unit did not start on " << kind[1];

        const ProcessResult result = Velctl({"read", kind[1]});

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // Compares the whole text, so an extra, missing or swapped line fails; the kind's line
        // comes before the page's lines.
        EXPECT_EQ(result.out, "VELTYPE=" + kind[2] + "\n" + Joined(s_pageLines));
    }
}

TEST_F(VelctlRead, RefusedPasswordExitsWithOne)
{
    const auto unit = StartUnit("127.0.88.4", "terminal");
    if (!unit)
        GTEST_SKIP() << "the simulated unit did not start";

    const ProcessResult result = Velctl({"read", "127.0.88.4"}, s_dir / "wrong-password");

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "Ошибка авторизации\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(VelctlRead, NoUnitExitsWithTwo)
{
    // Nothing is started on this address, so no answer can come.
    const ProcessResult result = Velctl({"read", "127.0.88.5"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "Нет ответа от ВЕЛ IP\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(VelctlRead, MissingConfigurationPageExitsWithThree)
{
    const std::string address = "127.0.88.6";
    // The status page is served, which leaves the configuration page as the one that read cannot
    // get.
    LoopbackHttpServer unit(address, 65480, UnitPages(kAuthorization, {{"/status", "ID 6"}}));
    SKIP_UNLESS_BOUND(unit, address, 65480);

    const ProcessResult result = Velctl({"read", address});

    EXPECT_EQ(result.exitCode, 3);
    EXPECT_EQ(result.err, "Неправильный запрос\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(VelctlRead, ServerErrorExitsWithFour)
{
    const std::string address = "127.0.88.7";
    ScriptedHttpServer unit(address, 65480, {Send(HttpAnswer(500, "Error", ""))});
    SKIP_UNLESS_BOUND(unit, address, 65480);

    const ProcessResult result = Velctl({"read", address});

    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.err, "Неизвестная ошибка\n");
}

TEST_F(VelctlRead, MissingStatusPageExitsWithFive)
{
    const std::string address = "127.0.88.8";
    // The reverse of the test for exit code 3: the configuration page is there, though without
    // settings, and the status page is missing. The error must win over any partial output.
    LoopbackHttpServer unit(address, 65480,
                            UnitPages(kAuthorization, {{"/uiadvanced.html", "<html></html>"}}));
    SKIP_UNLESS_BOUND(unit, address, 65480);

    const ProcessResult result = Velctl({"read", address});

    EXPECT_EQ(result.exitCode, 5);
    EXPECT_EQ(result.err, "Не определен тип ВЕЛ\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(VelctlRead, BadAddressIsRefusedBeforeThePasswordIsLookedFor)
{
    // An octet above 255, a multicast address and a trailing blank are among the refused forms.
    // The password file does not exist, which alone would give 65, so the 64 shows that the
    // address is checked first.
    for (const char* address : {"127.0.88.256", "224.0.0.1", "127.0.88.9 ", ""}) {
        SCOPED_TRACE(address);
        const ProcessResult result = Velctl({"read", address}, s_dir / "no-such-file");
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.err, "Не указан IP адрес или IP-адрес неправильный!\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(VelctlRead, UnreadablePasswordFileHasItsOwnExitCodeAndSendsNothing)
{
    // No server listens here, and a read that went out would end with 2 as in NoUnitExitsWithTwo.
    // Getting 65 shows that velctl stopped at the password file.
    const ProcessResult result = Velctl({"read", "127.0.88.12"}, s_dir / "no-such-file");
    EXPECT_EQ(result.exitCode, 65);
    EXPECT_NE(result.err.find("no-such-file"), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
}

TEST_F(VelctlRead, WrongNumberOfArgumentsIsAUsageError)
{
    // One argument too few and one too many. A bad address also exits with 64, so the usage text
    // is what tells the two errors apart.
    for (const auto& args :
         std::vector<std::vector<std::string>>{{"read"}, {"read", "127.0.88.10", "127.0.88.11"}}) {
        const ProcessResult result = Velctl(args);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_TRUE(result.err.starts_with("Usage: velctl")) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

} // namespace
} // namespace vel::test
