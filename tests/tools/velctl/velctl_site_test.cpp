#include <signal.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/private_files.h"
#include "support/simulated_unit.h"

// velctl inventory, plan and restore against simulated sites on loopback addresses
// 127.14.x.y, one block of addresses per test.
namespace vel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

const std::string kPassword = "secret12";
constexpr auto kVelctlTimeout = 60s;
// Bytes a CSV writer must quote or keep as they are: comma, quotes, CR LF, not UTF-8.
const std::string kAwkwardLocation = "a,b \"q\"\r\nline2 \xff\xfe end";

std::string ReadFile(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

std::string FromHex(const std::string& hex)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

using Table = std::vector<std::map<std::string, std::string>>;

class VelctlSite : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = MakeTemporaryFolder("velctl-site");
        WritePrivateLine(s_dir / "password", kPassword);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // One velsim process: units of one kind on the addresses, with faults and settings.
    struct Units {
        std::unique_ptr<SimulatedUnit> process; // null when it did not start
        fs::path postLog;
    };
    static Units StartUnits(const std::string& kind, const std::vector<std::string>& addresses,
                            const std::vector<std::string>& extra = {})
    {
        Units units;
        std::vector<std::string> args;
        for (const std::string& address : addresses)
            args.insert(args.end(), {"--address", address});
        args.insert(args.end(), extra.begin(), extra.end());
        units.process = std::make_unique<SimulatedUnit>(
            SimulatedUnit::Options{.kind = kind, .password = kPassword, .args = args});
        units.postLog = units.process->PostLog();
        if (!units.process->Ready())
            units.process.reset();
        return units;
    }

    // A mixed site in 127.14.BLOCK.x: terminal units .1 to .8 (.3 refuses, .4 answers 401,
    // .5 stays silent, .6 answers posts with 500, .7 is slow), central units .20 and .21, a
    // unit of unknown kind at .30.
    struct Site {
        Units terminals, centrals, unknown;
        bool up = false;
    };
    static Site StartSite(int block, bool awkwardLocation = true)
    {
        const auto at = [block](int host) {
            return "127.14." + std::to_string(block) + "." + std::to_string(host);
        };
        Site site;
        std::vector<std::string> terminals;
        for (int host = 1; host <= 8; ++host)
            terminals.push_back(at(host));
        site.terminals = StartUnits(
            "terminal", terminals,
            {"--fault", at(3) + "=refuse", "--fault", at(4) + "=always401", "--fault",
             at(5) + "=silent", "--fault", at(6) + "=post500", "--fault", at(7) + "=slow", "--set",
             "S462=" + (awkwardLocation ? kAwkwardLocation : std::string("hall")), "--set",
             "S98=site-unit"});
        site.centrals = StartUnits("central", {at(20), at(21)});
        site.unknown = StartUnits("unknown", {at(30)});
        site.up = site.terminals.process && site.centrals.process && site.unknown.process;
        return site;
    }

    static ProcessResult Velctl(std::vector<std::string> args,
                                const std::function<void(pid_t)>& started = {})
    {
        args.insert(args.begin(), {ProgramPath("velctl"), "--password-file", s_dir / "password"});
        return RunProcess(args, kVelctlTimeout, started);
    }

    // The table as Python's csv module reads it, each record by its header's names.
    static Table ReadCsv(const std::string& text, std::vector<std::string>* header = nullptr)
    {
        const fs::path file = s_dir / "table.csv";
        std::ofstream(file, std::ios::binary) << text;
        const ProcessResult python = RunProcess({PYTHON3_PATH, CSV_FIELDS_SCRIPT, file}, 20s);
        EXPECT_EQ(python.exitCode, 0) << python.err;
        Table table;
        std::vector<std::string> names;
        for (const std::string& line : Lines(python.out)) {
            std::vector<std::string> fields;
            std::string hex;
            std::istringstream stream(line);
            while (std::getline(stream, hex, ','))
                fields.push_back(FromHex(hex));
            if (line.ends_with(','))
                fields.emplace_back();
            if (names.empty()) {
                names = fields;
                continue;
            }
            EXPECT_EQ(fields.size(), names.size()) << line;
            std::map<std::string, std::string> record;
            for (std::size_t i = 0; i < fields.size() && i < names.size(); ++i)
                record[names[i]] = fields[i];
            table.push_back(record);
        }
        if (header != nullptr)
            *header = names;
        return table;
    }

    static std::string WritePlan(const std::string& name, const std::string& text)
    {
        const fs::path file = s_dir / name;
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }

    static inline fs::path s_dir;
};

#define START_SITE(site, ...)                                                                      \
    const Site site = StartSite(__VA_ARGS__);                                                      \
    if (!(site).up)                                                                                \
    GTEST_SKIP() << "the simulated site did not start"

TEST_F(VelctlSite, InventoryListsEveryUnitOfASweepAndEveryNamedAddress)
{
    START_SITE(site, 1);
    const ProcessResult result = Velctl({"inventory", "--jobs", "16", "127.14.1.1-127.14.1.40",
                                         "127.14.1.50", "127.14.1.2", "127.14.1.0/27"});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(result.out.starts_with(
        "address,mac,type,version,name,result,message,VELTYPE,B277b7,B0,B1,B2,B3,N8B0,"))
        << result.out;
    EXPECT_TRUE(result.out.find(",S98,S444,S462\r\n") != std::string::npos);
    EXPECT_TRUE(result.out.ends_with("\r\n"));

    std::vector<std::string> header;
    const Table table = ReadCsv(result.out, &header);
    EXPECT_EQ(header.size(), 7u + 63u);
    struct Expected {
        std::string address;
        std::string result;
        std::string message;
        std::string kind;
    };
    const std::vector<Expected> expected = {
        {"127.14.1.1", "0", "", "VELTN"},
        {"127.14.1.2", "0", "", "VELTN"},
        {"127.14.1.4", "1", "Ошибка авторизации", ""},
        {"127.14.1.5", "4", "Неизвестная ошибка", ""},
        {"127.14.1.6", "0", "", "VELTN"},
        {"127.14.1.7", "0", "", "VELTN"},
        {"127.14.1.8", "0", "", "VELTN"},
        {"127.14.1.20", "0", "", "VELGL"},
        {"127.14.1.21", "0", "", "VELGL"},
        {"127.14.1.30", "0", "", "VELUNK"},
        {"127.14.1.50", "2", "Нет ответа от ВЕЛ IP", ""},
    };
    ASSERT_EQ(table.size(), expected.size()) << result.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& row = table[i];
        SCOPED_TRACE(expected[i].address);
        EXPECT_EQ(row.at("address"), expected[i].address);
        EXPECT_EQ(row.at("result"), expected[i].result);
        EXPECT_EQ(row.at("message"), expected[i].message);
        EXPECT_EQ(row.at("VELTYPE"), expected[i].kind);
        for (const char* identity : {"mac", "type", "version", "name"})
            EXPECT_EQ(row.at(identity), "");
        if (expected[i].kind == "VELTN") {
            EXPECT_EQ(row.at("S462"), kAwkwardLocation);
            EXPECT_EQ(row.at("S98"), "site-unit");
            EXPECT_EQ(row.at("B3"), "50");
        } else if (expected[i].result != "0") {
            EXPECT_EQ(row.at("B3"), "");
        }
    }
}

TEST_F(VelctlSite, ProgressGoesToATerminalOnly)
{
    const Units units = StartUnits("terminal", {"127.14.7.1", "127.14.7.2"});
    if (!units.process)
        GTEST_SKIP() << "the simulated units did not start";
    const ProcessResult piped = Velctl({"inventory", "127.14.7.1-127.14.7.4"});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(Lines(piped.out).size(), 3u) << piped.out;

    // script(1) gives velctl a terminal; its stderr goes there, its table elsewhere.
    const std::string command = ProgramPath("velctl") + " --password-file " +
                                (s_dir / "password").string() +
                                " inventory 127.14.7.1-127.14.7.4 2>&1 >/dev/null";
    const ProcessResult terminal =
        RunProcess({SCRIPT_PATH, "--quiet", "--return", "--command", command, "/dev/null"}, 30s);
    EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
    EXPECT_NE(terminal.out.find("\r4/4 done, 2 found, 0 failed"), std::string::npos)
        << terminal.out;
    EXPECT_TRUE(terminal.out.ends_with("\n")) << terminal.out;
}

TEST_F(VelctlSite, ATerminalGetsTheUnitsControlBytesEscaped)
{
    const Units units =
        StartUnits("terminal", {"127.14.11.1"}, {"--set", "S462=" + kAwkwardLocation});
    if (!units.process)
        GTEST_SKIP() << "the simulated unit did not start";
    const std::string command = ProgramPath("velctl") + " --password-file " +
                                (s_dir / "password").string() +
                                " inventory 127.14.11.1 2>/dev/null";
    const ProcessResult terminal =
        RunProcess({SCRIPT_PATH, "--quiet", "--return", "--command", command, "/dev/null"}, 30s);
    EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
    EXPECT_NE(terminal.out.find(",\"a,b \"\"q\"\"\\x0d\\x0aline2 \xff\xfe end\""),
              std::string::npos)
        << terminal.out;
    EXPECT_EQ(terminal.out.find("\nline2"), std::string::npos) << terminal.out;
}

TEST_F(VelctlSite, HelpDescribesTheSiteCommands)
{
    const ProcessResult help = RunProcess({ProgramPath("velctl"), "--help"}, 10s);
    EXPECT_EQ(help.exitCode, 0);
    for (const char* text :
         {"inventory [--jobs N] [--seconds S] TARGET...",
          "plan [--jobs N] [--dry-run] [--seconds S] PLAN.csv",
          "apply ADDRESS [--from FILE] [--dry-run] [FIELD=VALUE ...]",
          "address,mac,type,version,name,result,message", "address,result,message,verified",
          "10.0.0.5-10.0.0.40", "10.0.1.0/24", "discover", "65 when no device password",
          "\"not started\"", "130 after Ctrl+C", "7 when FILE's VELTYPE", "8 the MAC check",
          "velctl: address A is answered by MAC1, MAC2"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

TEST_F(VelctlSite, NoPasswordExits65BeforeAnyUnitIsContacted)
{
    const std::string plan = WritePlan("nopassword.csv", "address,VolumeEdit\n127.14.8.1,40\n");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"inventory", "127.14.8.1"}, {"plan", plan}}) {
        std::vector<std::string> argv = {ProgramPath("velctl"), "--password-file",
                                         (s_dir / "missing").string()};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult result = RunProcess(argv, 20s);
        EXPECT_EQ(result.exitCode, 65) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(VelctlSite, InventoryRefusesBadTargetsAndOptionsBeforeReading)
{
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"inventory"},
             {"inventory", "127.14.9.1", "127.14.9.300"},
             {"inventory", "127.14.9.9-127.14.9.1"},
             {"inventory", "127.14.9.0/33"},
             {"inventory", "--jobs", "0", "127.14.9.1"},
             {"inventory", "--jobs", "257", "127.14.9.1"},
             {"inventory", "--seconds", "0", "discover"},
             {"inventory", "--fast", "127.14.9.1"},
         }) {
        SCOPED_TRACE(args.back());
        const ProcessResult result = Velctl(args);
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err, "");
    }
}

TEST_F(VelctlSite, PlanReportsEveryRowOfAMixedSite)
{
    START_SITE(site, 2);
    const std::string plan = WritePlan(
        "mixed.csv", "address,DHCPNameEdit,VolumeEdit,StreamBitrateGLEdit,NewIPAddressEdit\n"
                     "127.14.2.1,hall-1,40,,\n"
                     "127.14.2.3,hall-3,,,\n"
                     "127.14.2.4,hall-4,,,\n"
                     "127.14.2.5,hall-5,,,\n"
                     "127.14.2.6,hall-6,,,\n"
                     "127.14.2.7,hall-7,,,\n"
                     "127.14.2.8,,,,192.168.0.51\n"
                     "127.14.2.20,,,2,\n"
                     "127.14.2.21,hall-21,,,\n"
                     "127.14.2.30,,30,,\n"
                     "127.14.2.40,hall-40,,,\n");
    const ProcessResult result = Velctl({"plan", plan});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    ASSERT_TRUE(result.out.starts_with("address,result,message,verified\r\n")) << result.out;
    const Table table = ReadCsv(result.out);
    struct Expected {
        std::string address, result, message, verified;
    };
    const std::vector<Expected> expected = {
        {"127.14.2.1", "0", "", "yes"},
        {"127.14.2.3", "2", "Нет ответа от ВЕЛ IP", "-"},
        {"127.14.2.4", "1", "Ошибка авторизации", "-"},
        {"127.14.2.5", "4", "Неизвестная ошибка", "-"},
        {"127.14.2.6", "0", "the unit shows other values in DHCPNameEdit", "no"},
        {"127.14.2.7", "0", "", "yes"},
        {"127.14.2.8", "0", "moves to 192.168.0.51", "-"},
        {"127.14.2.20", "0", "", "yes"},
        {"127.14.2.21", "7", "the unit is VELGL and does not take DHCPNameEdit", "-"},
        {"127.14.2.30", "7", "the unit is VELUNK and does not take VolumeEdit", "-"},
        {"127.14.2.40", "2", "Нет ответа от ВЕЛ IP", "-"},
    };
    ASSERT_EQ(table.size(), expected.size()) << result.out;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(expected[i].address);
        EXPECT_EQ(table[i].at("address"), expected[i].address);
        EXPECT_EQ(table[i].at("result"), expected[i].result);
        EXPECT_EQ(table[i].at("message"), expected[i].message);
        EXPECT_EQ(table[i].at("verified"), expected[i].verified);
    }
    // One post per unit that was written: .1, .6 (answered 500), .7, .8 and the central .20.
    const std::string posts = ReadFile(site.terminals.postLog);
    EXPECT_EQ(Lines(posts).size(), 4u) << posts;
    for (const char* name : {"S98=hall-1&", "S98=hall-6&", "S98=hall-7&", "S98=site-unit&"})
        EXPECT_NE(posts.find(name), std::string::npos) << name;
    EXPECT_EQ(Lines(ReadFile(site.centrals.postLog)).size(), 1u);
    EXPECT_EQ(ReadFile(site.unknown.postLog), "");

    const ProcessResult read = Velctl({"read", "127.14.2.1"});
    EXPECT_NE(read.out.find("\nS98=hall-1\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("\nB244=40\n"), std::string::npos) << read.out;
}

TEST_F(VelctlSite, PlanDryRunPostsNothing)
{
    START_SITE(site, 3);
    const std::string plan = WritePlan("dry.csv", "address,DHCPNameEdit,NewIPAddressEdit\r\n"
                                                  "127.14.3.1,hall-1,\r\n"
                                                  "127.14.3.2,,192.168.0.52\r\n"
                                                  "127.14.3.20,,\r\n");
    const ProcessResult result = Velctl({"plan", "--dry-run", "--jobs", "3", plan});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "address,result,message,verified\r\n"
                          "127.14.3.1,0,,-\r\n"
                          "127.14.3.2,0,would move to 192.168.0.52,-\r\n"
                          "127.14.3.20,0,,-\r\n");
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
    EXPECT_EQ(ReadFile(site.centrals.postLog), "");
}

// A row is checked against the unit it reads, as apply checks its edits: a value the
// window would show red is refused with apply's 64 and not written.
TEST_F(VelctlSite, PlanRowsTheWindowWouldShowRedAreNotWritten)
{
    START_SITE(site, 6);
    const std::string plan = WritePlan("red.csv", "address,NewGWEdit,NewMaskEdit,NewIPAddressEdit\n"
                                                  "127.14.6.1,10.9.9.9,,\n"
                                                  "127.14.6.2,,255.0.255.0,\n"
                                                  "127.14.6.7,,,192.168.7.50\n");
    const ProcessResult result = Velctl({"plan", plan});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.out,
              "address,result,message,verified\r\n"
              "127.14.6.1,64,NewGWEdit: the gateway is not an address in the unit's subnet; "
              "nothing is written,-\r\n"
              "127.14.6.2,64,NewMaskEdit: not a valid subnet mask; nothing is written,-\r\n"
              "127.14.6.7,64,NewGWEdit: the gateway is not an address in the unit's subnet; "
              "nothing is written,-\r\n");
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
}

TEST_F(VelctlSite, PlanIsCheckedWholeBeforeAnyUnitIsContacted)
{
    START_SITE(site, 4);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"address,DHCPNameEdit\n127.14.4.1,hall-1\n127.14.4.2,hall-2\n127.14.4.1,x\n",
         "row 4, column address"},
        {"address,DHCPNameEdit,Volume\n127.14.4.1,hall-1,3\n", "unknown column \"Volume\""},
        {"address,VolumeEdit\n127.14.4.1,40\n127.14.4.2,140\n", "row 3, column VolumeEdit"},
        {"address,VolumeEdit\n127.14.4.1,40\n127.14.4.256,40\n", "row 3, column address"},
        {"address,mac,VolumeEdit\n127.14.4.1,00:11,40\n", "row 2, column mac"},
    };
    for (const auto& [text, where] : cases) {
        SCOPED_TRACE(text);
        const ProcessResult result = Velctl({"plan", WritePlan("bad.csv", text)});
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(where), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
}

TEST_F(VelctlSite, RestoreWritesTheBackupsValuesOntoAUnitOfTheSameKind)
{
    // A backup holds the read-out as printed; bytes like CR LF would need its escapes.
    START_SITE(site, 5, false);
    const ProcessResult backup = Velctl({"read", "127.14.5.1"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    // The unit that is backed up differs from the one that takes the backup.
    std::string text = backup.out;
    const auto at = text.find("S98=site-unit\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 14, "S98=old-unit\n");
    const std::string file = WritePlan("backup.txt", text);

    const ProcessResult restore =
        Velctl({"apply", "127.14.5.2", "--from", file, "NewIPAddressEdit=192.168.0.60"});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    const std::string posts = ReadFile(site.terminals.postLog);
    ASSERT_EQ(Lines(posts).size(), 1u) << posts;
    EXPECT_NE(posts.find("&B0=192&B1=168&B2=0&B3=60&"), std::string::npos) << posts;
    EXPECT_NE(posts.find("&S98=old-unit&S444=old-unit&"), std::string::npos) << posts;
    EXPECT_NE(restore.out.find("\nS98=old-unit\n"), std::string::npos) << restore.out;

    const ProcessResult otherKind = Velctl({"apply", "127.14.5.20", "--from", file});
    EXPECT_EQ(otherKind.exitCode, 7);
    EXPECT_EQ(otherKind.out, "");
    EXPECT_NE(otherKind.err.find("VELTN"), std::string::npos) << otherKind.err;
    EXPECT_EQ(ReadFile(site.centrals.postLog), "");

    const auto volume = text.find("\nB244=") + 1;
    const std::string withoutVolume =
        text.substr(0, volume) + text.substr(text.find('\n', volume) + 1);
    for (const std::string& broken : {withoutVolume, text + "W283=65480\n", text + "no separator\n",
                                      std::string("VELTYPE=VELTN\n")}) {
        const ProcessResult refused =
            Velctl({"apply", "127.14.5.2", "--from", WritePlan("broken.txt", broken)});
        EXPECT_EQ(refused.exitCode, 64) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    EXPECT_EQ(Lines(ReadFile(site.terminals.postLog)).size(), 1u);
}

TEST_F(VelctlSite, InterruptLetsTheRowsUnderWayFinishAndStartsNoOther)
{
    // The first row is quick; every later one waits on a slow unit for several seconds, so
    // the interrupt sent at the first post comes before the third row could start.
    std::vector<std::string> addresses;
    std::vector<std::string> faults;
    std::string plan = "address,DHCPNameEdit\n";
    for (int host = 1; host <= 6; ++host) {
        const std::string address = "127.14.6." + std::to_string(host);
        addresses.push_back(address);
        if (host > 1)
            faults.insert(faults.end(), {"--fault", address + "=slow"});
        plan += address + ",row-" + std::to_string(host) + "\n";
    }
    const Units units = StartUnits("terminal", addresses, faults);
    if (!units.process)
        GTEST_SKIP() << "the simulated units did not start";

    std::jthread interrupter;
    const ProcessResult result =
        Velctl({"plan", "--jobs", "1", WritePlan("interrupt.csv", plan)}, [&](pid_t pid) {
            interrupter = std::jthread([pid, log = units.postLog] {
                const auto deadline = std::chrono::steady_clock::now() + 30s;
                while (ReadFile(log).empty() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(2ms);
                kill(pid, SIGINT);
            });
        });
    interrupter.join();
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const Table table = ReadCsv(result.out);
    ASSERT_EQ(table.size(), 6u) << result.out;
    std::size_t written = 0;
    std::size_t notStarted = 0;
    for (const auto& row : table) {
        if (row.at("result") == "130") {
            EXPECT_EQ(row.at("message"), "not started");
            EXPECT_EQ(row.at("verified"), "-");
            ++notStarted;
        } else {
            EXPECT_EQ(row.at("result"), "0");
            EXPECT_EQ(row.at("verified"), "yes");
            ++written;
        }
    }
    EXPECT_EQ(table.front().at("result"), "0");
    EXPECT_GE(notStarted, 4u);
    // Every reported write reached its unit once, and nothing else was posted.
    const std::vector<std::string> posts = Lines(ReadFile(units.postLog));
    EXPECT_EQ(posts.size(), written);
    for (std::size_t i = 0; i < posts.size(); ++i)
        EXPECT_NE(posts[i].find("S98=row-" + std::to_string(i + 1) + "&"), std::string::npos);
}

} // namespace
} // namespace vel::test
