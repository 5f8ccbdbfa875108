/*
 * Runs velctl against scripted HTTP servers on port 65480 and checks its exit code, its output,
 * the writes a unit received and the time taken. The fixture keeps one temporary folder with a
 * password file for the whole suite. Tables of cases go through RunScenarios, which gives each row
 * its own server; tests that need special replies or several runs set up their server with SERVE.
 * In both, the server must be listening before velctl starts. The last tests use a mute session
 * bus and aborted processes to check how velctl ends and what it leaves behind.
 */
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/hostile_unit.h"
#include "support/private_files.h"
#include "support/scripted_http_server.h"

// velctl against misbehaving units on loopback addresses 127.0.93.x: nothing wrong is
// written, nothing hangs, nothing from a unit reaches the terminal raw.
namespace vel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const std::string kPassword = "secret12";
// Well above every bound below, so a hang shows as a failed bound, not as a killed test.
constexpr auto kVelctlTimeout = 90s;
// What a loaded 2-core machine always meets for a command that waits on nothing slow.
constexpr auto kPromptBound = 10s;

// One finished run with its wall-clock time, so that a test can bound the time as well as check
// the result.
struct Timed {
    ProcessResult result;
    Clock::duration took{};
};

// A row of a RunScenarios table. Rows are filled by position, so the order of the fields matters,
// and fields left out at the end take the defaults below.
struct Scenario {
    std::string name;
    std::vector<Reply> unit;
    std::vector<std::string> args; // after the command and the address
    int exitCode = 0;
    std::vector<std::string> errHolds; // texts stderr must hold; none: stderr empty
    // The exact number of writes the unit must have received. A refusal row that leaves it out
    // therefore also checks that nothing was written.
    int posts = 0;
};

class VelctlHostile : public testing::Test {
protected:
    // Runs once before the first test of the suite. Since the tests share the folder, each needs
    // its own names for the files it adds.
    static void SetUpTestSuite()
    {
        s_dir = MakeTemporaryFolder("velctl-hostile");
        WritePrivateLine(s_dir / "password", kPassword);
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    static Timed Velctl(std::vector<std::string> args, const std::string& passwordFile = {})
    {
        // An empty passwordFile means the fixture's own file; the password tests pass theirs.
        const std::string file =
            passwordFile.empty() ? (s_dir / "password").string() : passwordFile;
        // --password-file is a global option and has to stand before the command: {"read", A}
        // becomes velctl --password-file F read A.
        args.insert(args.begin(), {ProgramPath("velctl"), "--password-file", file});
        const auto begin = Clock::now();
        Timed run{RunProcess(args, kVelctlTimeout), {}};
        // The time includes starting the process. The clock is a steady one, so setting the system
        // time during a run does not change the result.
        run.took = Clock::now() - begin;
        return run;
    }

    // Each scenario against its own unit on 127.0.93.<host>, <host+1>, ...
    static void RunScenarios(const std::string& command, const std::vector<Scenario>& scenarios,
                             int host)
    {
        for (const Scenario& s : scenarios) {
            SCOPED_TRACE(s.name);
            const std::string address = "127.0.93." + std::to_string(host++);
            const ScriptedHttpServer unit(address, 65480, s.unit);
            // An address that cannot be bound fails its own row and the others still run, whereas
            // SERVE skips the whole test.
            if (!unit.Bound()) {
                ADD_FAILURE() << "cannot listen on " << address << ":65480";
                continue;
            }
            std::vector<std::string> args = {command, address};
            args.insert(args.end(), s.args.begin(), s.args.end());
            const Timed run = Velctl(args);
            EXPECT_EQ(run.result.exitCode, s.exitCode) << run.result.err;
            // No expected texts means that stderr must be empty, not that it goes unchecked. A
            // warning on a successful run has to be listed in errHolds.
            if (s.errHolds.empty()) {
                EXPECT_EQ(run.result.err, "");
            }
            for (const std::string& text : s.errHolds) {
                EXPECT_NE(run.result.err.find(text), std::string::npos)
                    << "'" << text << "' in " << run.result.err;
            }
            // Counted after velctl has ended, so a write sent late in the run is included.
            EXPECT_EQ(Posts(unit), s.posts);
            EXPECT_LT(run.took, kPromptBound);
        }
    }

    static inline fs::path s_dir;
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave just the helper. The server lives until the end of the test. A braced reply list needs
// parentheses around it, since the preprocessor splits arguments at commas inside braces. The
// semicolon after SERVE(...) ends the open if.
#define SERVE(server, address, replies)                                                            \
    const ScriptedHttpServer server(address, 65480, replies);                                      \
    if (!(server).Bound())                                                                         \
    GTEST_SKIP() << "cannot listen on " << (address) << ":65480"

// The replies of a well-behaved unit of this kind, for tests where the edit or the password is at
// fault and not the unit.
std::vector<Reply> Usual(UnitKind kind)
{
    return UnitReplies(Ok(ConfigPage(UsualFields(kind))), kind);
}

TEST_F(VelctlHostile, EditsTheWindowWouldShowRedAreRefusedBeforeAnythingIsWritten)
{
    const auto t = UnitKind::Terminal;
    const auto c = UnitKind::Central;
    RunScenarios(
        "apply",
        {
            {"mask as a prefix length", Usual(t), {"NewMaskEdit=24"}, 64, {"NewMaskEdit"}},
            {"address with commas",
             Usual(t),
             {"NewIPAddressEdit=192,168,0,50"},
             64,
             {"NewIPAddressEdit"}},
            {"mask with a hole", Usual(t), {"NewMaskEdit=255.255.255.1"}, 64, {"NewMaskEdit"}},
            {"broadcast address",
             Usual(t),
             {"NewIPAddressEdit=255.255.255.255"},
             64,
             {"NewIPAddressEdit"}},
            {"gateway outside the subnet", Usual(t), {"NewGWEdit=10.0.0.1"}, 64, {"NewGWEdit"}},
            {"address moved away from the gateway",
             Usual(t),
             {"NewIPAddressEdit=192.168.7.50"},
             64,
             {"NewGWEdit"}},
            {"DNS by name", Usual(t), {"NewDNSEdit=dns.local"}, 64, {"NewDNSEdit"}},
            {"stream address with a blank",
             Usual(t),
             {"StreamTypeEdit=1", "StreamIPAddrEdit= 239.1.2.9"},
             64,
             {"StreamIPAddrEdit"}},
            {"multicast stream to a host",
             Usual(t),
             {"StreamIPAddrEdit=192.168.0.9"},
             64,
             {"StreamIPAddrEdit"}},
            {"central gateway with a blank",
             Usual(c),
             {"NewGWGLEdit= 192.168.0.1"},
             64,
             {"NewGWGLEdit"}},
            {"central address out of range",
             Usual(c),
             {"NewIPAddressGLEdit=192.168.0.256"},
             64,
             {"NewIPAddressGLEdit"}},
            {"central stream to a host as multicast",
             Usual(c),
             {"StreamConnTypeGLEdit=2", "StreamIPAddrGLEdit=192.168.0.9"},
             64,
             {"StreamIPAddrGLEdit"}},
            // The same unit takes good values, so the refusals above are the rules'.
            {"good edits",
             Usual(t),
             {"NewIPAddressEdit=192.168.7.50", "NewGWEdit=192.168.7.1", "NewDNSEdit=192.168.7.2",
              "StreamIPAddrEdit=239.1.2.9:5004"},
             0,
             {},
             1},
        },
        10);
}

// The GL in a field's name does not settle the matter: for an unknown kind NewIPAddressGLEdit is
// written, while StreamBitrateGLEdit is refused. A refusal must name both the field and the kind
// found.
TEST_F(VelctlHostile, EditsOfFieldsTheKindDoesNotWriteAreRefusedNamingTheKind)
{
    const auto t = UnitKind::Terminal;
    const auto c = UnitKind::Central;
    const auto u = UnitKind::Unknown;
    RunScenarios(
        "apply",
        {
            {"volume of a central unit", Usual(c), {"VolumeEdit=50"}, 64, {"VolumeEdit", "VELGL"}},
            {"name of a central unit",
             Usual(c),
             {"DHCPNameEdit=hall"},
             64,
             {"DHCPNameEdit", "VELGL"}},
            {"stream type of a central unit",
             Usual(c),
             {"StreamTypeEdit=1"},
             64,
             {"StreamTypeEdit", "VELGL"}},
            {"central address of a terminal unit",
             Usual(t),
             {"NewIPAddressGLEdit=192.168.0.51"},
             64,
             {"NewIPAddressGLEdit", "VELTN"}},
            {"terminal field of an unknown kind",
             Usual(u),
             {"SNMPLocEdit=floor"},
             64,
             {"SNMPLocEdit", "VELUNK"}},
            {"central stream of an unknown kind",
             Usual(u),
             {"StreamBitrateGLEdit=2"},
             64,
             {"StreamBitrateGLEdit", "VELUNK"}},
            {"central address of an unknown kind is written",
             Usual(u),
             {"NewIPAddressGLEdit=192.168.0.51"},
             0,
             {},
             1},
        },
        30);
}

TEST_F(VelctlHostile, PageWithoutTheUnitsAddressesReadsButWritesNothing)
{
    const auto t = UnitKind::Terminal;
    const std::vector<std::pair<std::string, std::string>> pages = {
        {"body cut short by Content-Length", CutShortByContentLength(t)},
        {"gzip body nobody asked for", UnaskedGzipBody()},
        {"maintenance page", MaintenancePage()},
    };
    // Reads and writes are kept apart because RunScenarios runs one command per table. Each page
    // gives one read row and two apply rows, so the three pages take hosts 40 to 42 and 45 to 50.
    std::vector<Scenario> reads;
    std::vector<Scenario> writes;
    for (const auto& [name, page] : pages) {
        reads.push_back({name, UnitReplies(page, t), {}, 0, {}, 0});
        writes.push_back({name, UnitReplies(page, t), {}, 6, {"B0", "nothing is written"}, 0});
        // A dry run must fail with the same exit code 6 as the real run, so that it does not
        // promise a write that would be refused.
        writes.push_back({name + ", dry run", UnitReplies(page, t), {"--dry-run"}, 6, {"B0"}, 0});
    }
    RunScenarios("read", reads, 40);
    RunScenarios("apply", writes, 45);
}

// The unit may or may not have taken a write it answers with an error: a script must not go on.
TEST_F(VelctlHostile, WriteAnsweredWithOtherThanSuccessFailsNamingTheStatus)
{
    // Apply without edits still writes once, which is why args is empty. The count of one also
    // shows that a failed write is not sent again, be it after an error or after the redirect.
    const auto t = UnitKind::Terminal;
    const std::string page = Ok(ConfigPage(UsualFields(t)));
    RunScenarios("apply",
                 {
                     {"server error",
                      UnitReplies(page, t, HttpAnswer(500, "Internal Server Error", "")),
                      {},
                      4,
                      {"HTTP status 500"},
                      1},
                     {"forbidden",
                      UnitReplies(page, t, HttpAnswer(403, "Forbidden", "")),
                      {},
                      4,
                      {"HTTP status 403"},
                      1},
                     {"redirect",
                      UnitReplies(page, t, HttpAnswer(302, "Found", "", "Location: /\r\n")),
                      {},
                      4,
                      {"HTTP status 302"},
                      1},
                     {"chunked answer with a trailer",
                      UnitReplies(page, t, ChunkedWithTrailer(200, "ok")),
                      {},
                      0,
                      {},
                      1},
                 },
                 55);
}

TEST_F(VelctlHostile, ChunkedPagesWithATrailerAreRead)
{
    const std::string address = "127.0.93.60";
    const auto t = UnitKind::Terminal;
    // Two replies are enough, the configuration page and the status page, since read writes
    // nothing.
    SERVE(unit, address,
          (std::vector<Reply>{Send(ChunkedWithTrailer(200, ConfigPage(UsualFields(t)))),
                              Send(ChunkedWithTrailer(200, StatusPage(t)))}));
    const Timed run = Velctl({"read", address});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.err;
    EXPECT_EQ(run.result.err, "");
    EXPECT_TRUE(run.result.out.starts_with("VELTYPE=VELTN\nB277b7=0\nB0=192\n")) << run.result.out;
}

// One header line, or one body byte, every 1.5 s: the idle time-out never trips, the bound
// of 30 s on the whole read must.
void ExpectReadEndsWithinItsBound(const Timed& run)
{
    EXPECT_EQ(run.result.exitCode, 4) << run.result.err;
    EXPECT_EQ(run.result.err, "Неизвестная ошибка\n");
    EXPECT_EQ(run.result.out, "");
    // Ending just under 30 s at the earliest shows that the overall bound stopped the read and not
    // an earlier failure. The upper limit lies below the 40 * 1.5 s = 60 s of the whole trickle,
    // so waiting for its end fails too.
    EXPECT_GE(run.took, 29s);
    EXPECT_LT(run.took, 50s);
}

TEST_F(VelctlHostile, TricklingHeaderEndsTheReadAfterItsOverallBound)
{
    const std::string address = "127.0.93.61";
    SERVE(unit, address, (std::vector<Reply>{TrickledHeader(1500ms, 40)}));
    ExpectReadEndsWithinItsBound(Velctl({"read", address}));
}

TEST_F(VelctlHostile, TricklingBodyEndsTheReadAfterItsOverallBound)
{
    const std::string address = "127.0.93.62";
    SERVE(unit, address, (std::vector<Reply>{TrickledBody(1500ms, 40)}));
    ExpectReadEndsWithinItsBound(Velctl({"read", address}));
}

TEST_F(VelctlHostile, BytesFromTheUnitReachTheTerminalEscaped)
{
    const std::string address = "127.0.93.63";
    const auto t = UnitKind::Terminal;
    PageFields fields = UsualFields(t);
    for (auto& [name, value] : fields) {
        // Output has one NAME=value per line, so a raw newline in this value would forge a second
        // B0 line.
        if (name == "S98")
            value = "hall\nB0=10";
        // Holds the terminal sequences for setting the window title and for clearing the screen,
        // then a plain backslash with x41. The backslash must itself come out as \x5c, or the
        // reader could not tell the unit's text from an escape made by velctl.
        if (name == "S462")
            value = "\x1b]0;owned\x07\x1b[2J\\x41";
    }
    // Read twice: by read, then by apply.
    std::vector<Reply> replies = UnitReplies(Ok(ConfigPage(fields)), t);
    // Drops the answer to a write, as neither command below sends one, then repeats the two pages:
    // configuration, status, configuration, status. The list in the insert copies both replies
    // before the vector grows.
    replies.pop_back();
    replies.insert(replies.end(), {replies[0], replies[1]});
    SERVE(unit, address, replies);

    const Timed read = Velctl({"read", address});
    EXPECT_EQ(read.result.exitCode, 0) << read.result.err;
    EXPECT_NE(read.result.out.find("\nS98=hall\\x0aB0=10\n"), std::string::npos) << read.result.out;
    EXPECT_NE(read.result.out.find("\nS462=\\x1b]0;owned\\x07\\x1b[2J\\x5cx41\n"),
              std::string::npos)
        << read.result.out;
    EXPECT_EQ(read.result.out.find('\x1b'), std::string::npos);
    // No line may read B0=10: the forged text has to stay inside the line of S98.
    EXPECT_EQ(read.result.out.find("\nB0=10\n"), std::string::npos);

    // A dry run, because the script holds no answer to a write any more.
    const Timed apply = Velctl({"apply", address, "--dry-run"});
    EXPECT_EQ(apply.result.exitCode, 0) << apply.result.err;
    EXPECT_NE(apply.result.out.find("\nS98=hall\\x0aB0=10\n"), std::string::npos)
        << apply.result.out;
    EXPECT_EQ(apply.result.out.find('\x1b'), std::string::npos);
}

// Password files that give no usable password: nothing is sent, exit 65 at once.
TEST_F(VelctlHostile, PasswordFilesWithoutAUsablePasswordEndBeforeTheUnitIsAsked)
{
    const std::string address = "127.0.93.64";
    // The unit would answer properly, so the missing connections at the end can be put down to the
    // password file.
    SERVE(unit, address, Usual(UnitKind::Terminal));
    const fs::path empty = s_dir / "empty";
    std::ofstream(empty).close();
    const fs::path blankLine = s_dir / "blank-line";
    // The password on the second line must not be picked up when the first is blank. The temporary
    // stream closes at the semicolon, so the file is complete before velctl opens it.
    std::ofstream(blankLine) << "\nsecret12\n";
    const fs::path longFile = s_dir / "long";
    std::ofstream(longFile) << std::string(5000, 'p') << "\n";
    const fs::path fifo = s_dir / "fifo";
    // Nobody writes to this pipe, so an ordinary blocking open for reading would hang; the time
    // bound below catches that.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    for (const fs::path& file : {empty, blankLine, longFile})
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);

    for (const std::string& file :
         {empty.string(), blankLine.string(), longFile.string(), fifo.string(),
          std::string("/dev/null"), s_dir.string(), (s_dir / "absent").string()}) {
        SCOPED_TRACE(file);
        // Both commands are tried with each of the seven files, 14 runs in all. The first list
        // names its type because the loop cannot deduce one from bare braces.
        for (const std::vector<std::string>& args :
             {std::vector<std::string>{"read", address}, {"apply", address, "VolumeEdit=50"}}) {
            const Timed run = Velctl(args, file);
            EXPECT_EQ(run.result.exitCode, 65);
            EXPECT_TRUE(run.result.err.starts_with("velctl: no usable device password: "))
                << run.result.err;
            EXPECT_EQ(run.result.out, "");
            EXPECT_LT(run.took, kPromptBound);
        }
    }
    // Counts connections and not requests, so even connecting without asking anything fails the
    // test.
    EXPECT_EQ(unit.Connections(), 0);
}

TEST_F(VelctlHostile, PasswordFileOthersCanReadIsUsedWithAWarning)
{
    const std::string address = "127.0.93.65";
    SERVE(unit, address, Usual(UnitKind::Terminal));
    const fs::path shared = s_dir / "shared-password";
    // The line ends in CR LF, as Windows editors save it, and the read must still succeed.
    std::ofstream(shared) << kPassword << "\r\n";
    fs::permissions(shared, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                fs::perms::others_read);
    const Timed run = Velctl({"read", address}, shared.string());
    EXPECT_EQ(run.result.exitCode, 0);
    // The whole of stderr is compared, so the warning must appear exactly once and with nothing
    // else.
    EXPECT_EQ(run.result.err, "velctl: warning: other users can read the password file " +
                                  shared.string() + "; restrict it (chmod 600)\n");
}

// A session bus that accepts the connection and never says a word.
class SilentBus {
public:
    // A failure to bind or listen leaves m_listener at -1 and starts no thread. The constructor
    // does not throw for it, so the caller has to ask Listening().
    explicit SilentBus(const fs::path& path) : m_path(path)
    {
        m_listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than the array holds; the structure was zeroed, so the path
        // stays terminated.
        path.string().copy(address.sun_path, sizeof address.sun_path - 1);
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            listen(m_listener, 4) != 0) {
            close(m_listener);
            m_listener = -1;
            return;
        }
        m_thread = std::thread([this] {
            // Bounded: a test never waits on this loop longer than a minute and a half.
            const auto end = Clock::now() + 90s;
            while (!m_stop && Clock::now() < end) {
                pollfd entry{m_listener, POLLIN, 0};
                // Waits at most 50 ms at a time, so the loop soon sees m_stop, and calls accept
                // when a connection is reported.
                if (poll(&entry, 1, 50) > 0) {
                    // Kept open until the destructor, because closing it would tell velctl that
                    // the bus is gone and end the wait under test.
                    const int connection = accept(m_listener, nullptr, nullptr);
                    if (connection >= 0)
                        m_connections.push_back(connection);
                }
            }
        });
    }
    ~SilentBus()
    {
        // The order matters: stop, join, then close. Until the join, the thread still uses the
        // listener and may add to m_connections, which has no lock.
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        for (const int connection : m_connections)
            close(connection);
        if (m_listener >= 0)
            close(m_listener);
        // Closing a Unix socket leaves its file in place, and a later bind to the same path would
        // fail.
        fs::remove(m_path);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
    [[nodiscard]] bool Listening() const { return m_listener >= 0; }

private:
    fs::path m_path;
    int m_listener = -1;
    std::atomic<bool> m_stop{false};
    std::vector<int> m_connections;
    // Declared last, so the members its loop uses are already initialised when it starts.
    std::thread m_thread;
};

TEST_F(VelctlHostile, UnresponsiveSessionBusEndsTheProcessSoonAfterTheStoreGivesUp)
{
    const fs::path busPath = s_dir / "bus";
    const SilentBus bus(busPath);
    ASSERT_TRUE(bus.Listening());
    const std::string busAddress = "unix:path=" + busPath.string();
    // Set in the test's own process for the child to inherit, and removed right after the run so
    // that later tests do not start with this bus.
    ASSERT_EQ(setenv("DBUS_SESSION_BUS_ADDRESS", busAddress.c_str(), 1), 0);
    const auto begin = Clock::now();
    // Loopback only: without a password velctl never contacts the unit.
    const ProcessResult run =
        RunProcess({ProgramPath("velctl"), "read", "127.0.93.66"}, kVelctlTimeout);
    const auto took = Clock::now() - begin;
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(run.exitCode, 65) << "did not end within " << kVelctlTimeout.count() << " s";
    EXPECT_EQ(run.err, "velctl: the credential store is not available; give --password-file "
                       "FILE\n");
    // The store's own 30 s, and the end of the process soon after.
    EXPECT_LT(took, 45s);
}

// Starts argv with core dumps allowed, aborts it once waiting() holds (or after 10 s), and
// tells whether the kernel wrote a core.
bool AbortedProcessDumpedCore(const std::vector<std::string>& argv,
                              const std::vector<std::string>& extraEnvironment,
                              const std::function<bool()>& waiting, const fs::path& cwd)
{
    // Built before the fork: the child of a threaded process may only make system calls.
    std::vector<char*> args;
    // The pointers refer to the caller's strings, which outlive the call. execve wants arrays
    // ended by a null pointer, hence the push_back(nullptr) for both.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    std::vector<char*> environment;
    for (char** entry = environ; *entry != nullptr; ++entry)
        environment.push_back(*entry);
    for (const std::string& entry : extraEnvironment)
        environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
    fs::create_directories(cwd);
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit unlimited{RLIM_INFINITY, RLIM_INFINITY};
        // The result is not looked at; the control run with sleep in the test below tells whether
        // dumps get written here.
        setrlimit(RLIMIT_CORE, &unlimited);
        // A core named by a relative pattern lands in the working directory, so each run gets its
        // own folder, which is removed afterwards.
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        execve(args[0], args.data(), environment.data());
        // _exit and not exit: the child must not run the parent's exit handlers or flush its copy
        // of the parent's buffers.
        _exit(127);
    }
    const auto end = Clock::now() + 10s;
    while (!waiting() && Clock::now() < end)
        std::this_thread::sleep_for(10ms);
    kill(pid, SIGABRT);
    int status = 0;
    // Returns once the process is gone, so the folder is removed after the core would have been
    // written.
    waitpid(pid, &status, 0);
    fs::remove_all(cwd);
    // WCOREDUMP has a meaning just for a process ended by a signal, so WIFSIGNALED is asked first.
    return WIFSIGNALED(status) && WCOREDUMP(status);
}

std::function<bool()> After(Clock::duration wait)
{
    // The end is fixed when After is called, which is before the process is forked, so starting it
    // counts towards the wait.
    return [end = Clock::now() + wait] { return Clock::now() >= end; };
}

// The password is in the programs' memory: no core dump may hold it.
TEST_F(VelctlHostile, ProcessesLeaveNoCoreDump)
{
    std::string coreRule;
    std::getline(std::ifstream("/proc/sys/kernel/core_pattern"), coreRule);
    // A pattern that begins with a bar makes the kernel pipe the dump to a program instead of
    // writing a file.
    if (coreRule.empty() || coreRule.front() == '|')
        GTEST_SKIP() << "core dumps go to a helper here (" << coreRule << ")";
    // The control: if an ordinary process leaves no core either, the checks below would pass
    // without showing anything.
    if (!AbortedProcessDumpedCore({"/bin/sleep", "5"}, {}, After(200ms), s_dir / "core-sleep"))
        GTEST_SKIP() << "this system writes no core dumps for an ordinary process";

    const std::string address = "127.0.93.67";
    // The unit takes the connection and never answers, so velctl waits with the password.
    SERVE(unit, address, (std::vector<Reply>{Reply{{}, Reply::Then::Silence}}));
    // Aborts once the unit has a connection. By then velctl has read the password file, as a run
    // without a usable password ends before it connects.
    EXPECT_FALSE(AbortedProcessDumpedCore(
        {ProgramPath("velctl"), "--password-file", (s_dir / "password").string(), "read", address},
        {}, [&unit] { return unit.Connections() > 0; }, s_dir / "core-velctl"));
#ifdef VELCONFIG_PATH
    // The offscreen platform lets the Qt program start without a display. It contacts no unit that
    // could serve as a signal, so a fixed 2 s stands in for one.
    EXPECT_FALSE(AbortedProcessDumpedCore({VELCONFIG_PATH}, {"QT_QPA_PLATFORM=offscreen"},
                                          After(2s), s_dir / "core-velconfig"));
#endif
}

} // namespace
} // namespace vel::test
