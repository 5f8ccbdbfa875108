/*
 * Runs the velctl program as a child process and checks its exit code, stdout and stderr for the
 * read command. The successful read and the refused password go against a simulated unit started
 * as a second process; the page and server errors go against small HTTP servers inside the test
 * process. The suite writes its password and settings files once into a temporary directory that
 * all tests share. Each test that needs a server has its own loopback address, so one cannot
 * answer for another, and it skips when that server cannot start.
 */
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "child_process.h"
#include "support/loopback_http_server.h"
#include "support/scripted_http_server.h"

// velctl read against simulated units and test servers on loopback addresses 127.0.88.x.
namespace vel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kPassword = "secret12";
// Must change together with kPassword: the in-process servers get this ready-made header value,
// while velctl reads the password from a file. The user name before the colon is empty.
const std::string kAuthorization = "Basic OnNlY3JldDEy"; // ":secret12"
// A run that exceeds this is killed and reports -1, which no test here expects, so a hang shows up
// as a failure.
constexpr auto kVelctlTimeout = 20s;

// Every value the read-out takes from the configuration page, in read order.
const std::vector<std::string> kPageLines = {
    "B277b7=0",
    "B0=192",
    "B1=168",
    "B2=10",
    "B3=77",
    "N8B0=255",
    "N8B1=255",
    "N8B2=254",
    "N8B3=0",
    "B4=192",
    "B5=168",
    "B6=10",
    "B7=1",
    "S700=rtp://0.0.0.0:5555",
    "S800=brtp://10.1.2.3:4444",
    "S900=",
    "B244=42",
    "B486=1",
    "B505=32",
    "B527=7",
    "S944=0.0.0.0",
    "W511=4444",
    "B528=6",
    "S1042=239.0.0.9",
    "W513=4444",
    "B529=3",
    "S1140=10.9.8.7",
    "W515=5000",
    "B530=0",
    "S1238=1.2.3.4",
    "W517=0",
    "B531=6",
    "B469=239",
    "B470=1",
    "B471=2",
    "B472=3",
    "W519=4445",
    "B532=0",
    "B473=0",
    "B474=0",
    "B475=0",
    "B476=0",
    "W521=0",
    "B533=1",
    "B477=10",
    "B478=0",
    "B479=0",
    "B480=1",
    "W523=1",
    "B534=2",
    "B481=0",
    "B482=0",
    "B483=0",
    "B484=0",
    "W525=65535",
    "B64=8",
    "B65=8",
    "B66=4",
    "B67=4",
    "S98=Зал №1 & \"A\"",
    "S444=hall copy",
    "S462=Этаж 2 ^x",
};

// Ends every line with a newline, the last one too, as the exact comparison with velctl's output
// requires.
std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append("\n");
    return text;
}

// A macro because GTEST_SKIP returns from the function it stands in: inside a helper function it
// would leave the helper and the test would run on.
#define SKIP_UNLESS_BOUND(server, address, port)                                                   \
    if (!(server).Bound())                                                                         \
    GTEST_SKIP() << "cannot listen on " << (address) << ":" << (port)                              \
                 << " (port 80 needs root; or the port is taken)"

class VelctlRead : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // mkdtemp replaces the six X characters in place, so pattern holds the real directory name
        // afterwards.
        std::string pattern = (fs::temp_directory_path() / "velctl-read-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        s_dir = pattern;
        // The temporary streams close at the end of their statements, so the contents are on file
        // before the permissions change below.
        std::ofstream(s_dir / "password") << kPassword << "\n";
        std::ofstream(s_dir / "wrong-password") << "secret13\n";
        // Readable by the owner only, as a password file should be.
        for (const char* name : {"password", "wrong-password"})
            fs::permissions(s_dir / name, fs::perms::owner_read | fs::perms::owner_write);
        // In reverse: the order of the output is the read-out's, not the unit's.
        std::ofstream settings(s_dir / "settings", std::ios::binary);
        // The file starts with S462 and ends with B277b7, while the expected output starts with
        // B277b7.
        for (auto line = kPageLines.rbegin(); line != kPageLines.rend(); ++line)
            settings << *line << "\n";
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // A simulated unit holding kPageLines; null when it did not start.
    static std::unique_ptr<BackgroundProcess> StartUnit(const std::string& address,
                                                        const std::string& kind)
    {
        // The unit gets the same password file that Velctl passes by default, so the two agree
        // unless a test names another file.
        auto unit = std::make_unique<BackgroundProcess>(std::vector<std::string>{
            VELSIM_PATH, "--address", address, "--kind", kind, "--password-file",
            s_dir / "password", "--settings-file", s_dir / "settings", "--timeout", "60"});
        // Without this wait velctl could connect before the unit listens. On failure the reset
        // ends the process, and the null result lets the caller skip.
        if (!unit->WaitForLine("velsim: ready", 10s))
            unit.reset();
        return unit;
    }

    static ProcessResult Velctl(std::vector<std::string> args,
                                const fs::path& passwordFile = s_dir / "password")
    {
        // Options go before the command: {"read", address} becomes velctl, --password-file, the
        // path, read, address.
        args.insert(args.begin(), {VELCTL_PATH, "--password-file", passwordFile});
        return RunProcess(args, kVelctlTimeout);
    }

    static inline fs::path s_dir;
};

// The 63 lines are the VELTYPE line plus the 62 entries of kPageLines. The page values are the
// same for every kind, so the first line alone tells the kinds apart.
TEST_F(VelctlRead, PrintsTheSixtyThreeLinesOfEachUnitKind)
{
    const std::vector<std::vector<std::string>> kinds = {{"terminal", "127.0.88.1", "VELTN"},
                                                         {"central", "127.0.88.2", "VELGL"},
                                                         {"unknown", "127.0.88.3", "VELUNK"}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind[0]);
        // Lives for one round of the loop; its destructor stops the unit before the next kind
        // starts.
        const auto unit = StartUnit(kind[1], kind[0]);
        if (!unit)
            GTEST_SKIP() << "the simulated unit did not start on " << kind[1];

        const ProcessResult result = Velctl({"read", kind[1]});

        EXPECT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "");
        // Comparing the whole text also catches a wrong order, a missing line or an extra one.
        EXPECT_EQ(result.out, "VELTYPE=" + kind[2] + "\n" + Joined(kPageLines));
    }
}

// The two password files differ in one character, and the unit is the same kind that answers in
// full above, so the refusal comes from the password.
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

// This test starts nothing on its address, which gives the no-answer case its own code, apart from
// the HTTP errors below.
TEST_F(VelctlRead, NoUnitExitsWithTwo)
{
    const ProcessResult result = Velctl({"read", "127.0.88.5"});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "Нет ответа от ВЕЛ IP\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(VelctlRead, MissingConfigurationPageExitsWithThree)
{
    const std::string address = "127.0.88.6";
    // Serves the status page but no configuration page, the mirror image of the test that expects
    // code 5.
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
    // The script holds a single answer, a 500 with an empty body.
    ScriptedHttpServer unit(address, 65480, {Send(HttpAnswer(500, "Error", ""))});
    SKIP_UNLESS_BOUND(unit, address, 65480);

    const ProcessResult result = Velctl({"read", address});

    EXPECT_EQ(result.exitCode, 4);
    EXPECT_EQ(result.err, "Неизвестная ошибка\n");
}

TEST_F(VelctlRead, MissingStatusPageExitsWithFive)
{
    const std::string address = "127.0.88.8";
    // The configuration page exists here, so the run fails over the missing status page and must
    // still print nothing to stdout.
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
    // In turn: a last part above 255, a multicast address, a trailing space and an empty string.
    // The password file does not exist, so getting the address message proves which check comes
    // first.
    for (const char* address : {"127.0.88.256", "224.0.0.1", "127.0.88.9 ", ""}) {
        SCOPED_TRACE(address);
        const ProcessResult result = Velctl({"read", address}, s_dir / "no-such-file");
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.err, "Не указан IP адрес или IP-адрес неправильный!\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(VelctlRead, WrongNumberOfArgumentsIsAUsageError)
{
    // One argument too few, then one too many. Only the start of the usage text is compared, so
    // its details may change freely.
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
