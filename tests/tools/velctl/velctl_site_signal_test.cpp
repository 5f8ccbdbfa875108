/*
 * Sends signals to velctl while it works through slow simulated units, then checks that the table
 * it leaves agrees with the posts the units logged. A helper thread watches the post log or the
 * output file and sends the signal once work is visibly under way, so the tests do not depend on a
 * fixed delay. One signal lets the rows under way finish, a second one cuts them short, and
 * SIGKILL leaves only what was already written out. Each thread is joined before the results are
 * judged.
 */
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tools/velctl/site_fixture.h"

// inventory and plan ended by signals: whatever ends them, the table holds a whole row for
// every unit written and ends with a whole row. Slow simulated units on loopback addresses
// 127.18.x.y, one block per test.
namespace vel::test {
namespace {

class VelctlSiteSignals : public VelctlSite {
protected:
    // HOSTS slow terminal units PREFIX.1 ... and a plan that renames each.
    struct SlowSite {
        Units units;
        std::string plan;
    };
    static SlowSite StartSlowSite(const std::string& prefix, int hosts)
    {
        std::vector<std::string> addresses;
        std::vector<std::string> faults;
        std::string plan = "address,DHCPNameEdit\n";
        for (int host = 1; host <= hosts; ++host) {
            const std::string address = prefix + "." + std::to_string(host);
            addresses.push_back(address);
            faults.insert(faults.end(), {"--fault", address + "=slow"});
            plan += address + ",row-" + std::to_string(host) + "\n";
        }
        return {StartUnits("terminal", addresses, faults), plan};
    }

    // Runs velctl and sends the signals once the post log (or the output) has a first line.
    static ProcessResult RunUntil(const std::vector<std::string>& args, const fs::path& postLog,
                                  const std::vector<int>& signals)
    {
        // Declared outside the callback because the thread must outlive it: the callback only
        // starts the wait and returns.
        std::jthread sender;
        ProcessResult result = Velctl(args, [&](pid_t pid) {
            sender = std::jthread([pid, postLog, signals] {
                const auto deadline = std::chrono::steady_clock::now() + 40s;
                // The deadline keeps a run without any post from waiting for ever; the signals are
                // then sent all the same and the assertions tell the failure.
                while (ReadFile(postLog).empty() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(2ms);
                for (const int signal : signals) {
                    kill(pid, signal);
                    // A standard signal that is already pending is not queued a second time, so
                    // two SIGINTs sent back to back could arrive as one.
                    std::this_thread::sleep_for(100ms);
                }
            });
        });
        sender.join();
        return result;
    }
};

// Every post the units logged has its row in the table, with the name it wrote.
void ExpectEveryPostReported(const std::string& posts, const Table& table)
{
    for (const std::string& post : Lines(posts)) {
        // The searched text is 9 characters long, so the host starts at at + 9 and ends before the
        // next '&'. In "&S98=row-3&" with at = 0 that '&' is at 10, which leaves 10 - 0 - 9 = 1
        // character, "3".
        const auto at = post.find("&S98=row-");
        ASSERT_NE(at, std::string::npos) << post;
        const std::string host = post.substr(at + 9, post.find('&', at + 1) - at - 9);
        bool reported = false;
        // The dot in front of the host keeps 1 from matching an address that ends in .11.
        for (const auto& row : table)
            reported = reported || row.at("address").ends_with("." + host);
        EXPECT_TRUE(reported) << "row-" << host << " was written but has no row";
    }
}

// One signal with the exit code it must lead to, which is 128 plus the signal's number: SIGINT is
// 2 and gives 130, SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129. Each case has its own
// address prefix, so the units of one case cannot meet those of another.
struct SignalCase {
    std::string name;
    int signal;
    int exitCode;
    std::string prefix;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const SignalCase& c, std::ostream* out)
{
    *out << c.name;
}

class VelctlSiteSignalCases : public VelctlSiteSignals,
                              public testing::WithParamInterface<SignalCase> {};

TEST_P(VelctlSiteSignalCases, PlanEndsWithEveryRowReported)
{
    const SignalCase& c = GetParam();
    // Two units and one job: at the signal one row is being written and the other still waits, so
    // both outcomes show in one table.
    const SlowSite site = StartSlowSite(c.prefix, 2);
    if (!site.units.process)
        GTEST_SKIP() << "the simulated units did not start";
    const ProcessResult result =
        RunUntil({"plan", "--jobs", "1", WritePlan(c.prefix + ".csv", site.plan)},
                 site.units.postLog, {c.signal});
    EXPECT_EQ(result.exitCode, c.exitCode) << result.err;
    EXPECT_TRUE(result.out.ends_with("\r\n")) << result.out;
    const Table table = ReadCsv(result.out);
    ASSERT_EQ(table.size(), 2u) << result.out;
    // The write under way finished and was read back; the next one never started.
    EXPECT_EQ(table[0].at("verified"), "yes") << result.out;
    EXPECT_EQ(table[1].at("message"), "not started") << result.out;
    EXPECT_EQ(Lines(ReadFile(site.units.postLog)).size(), 1u);
    ExpectEveryPostReported(ReadFile(site.units.postLog), table);
}

INSTANTIATE_TEST_SUITE_P(Signals, VelctlSiteSignalCases,
                         testing::Values(SignalCase{"Interrupt", SIGINT, 130, "127.18.1"},
                                         SignalCase{"Terminate", SIGTERM, 143, "127.18.2"},
                                         SignalCase{"HangUp", SIGHUP, 129, "127.18.3"}),
                         [](const auto& info) { return info.param.name; });

// A second signal ends plan at once: the row being written is reported as interrupted.
TEST_F(VelctlSiteSignals, ASecondSignalEndsPlanAtOnce)
{
    // Same site and job count as in the single-signal test, so the difference in the outcome comes
    // from the second SIGINT.
    const SlowSite site = StartSlowSite("127.18.4", 2);
    if (!site.units.process)
        GTEST_SKIP() << "the simulated units did not start";
    const auto begin = std::chrono::steady_clock::now();
    const ProcessResult result =
        RunUntil({"plan", "--jobs", "1", WritePlan("twice.csv", site.plan)}, site.units.postLog,
                 {SIGINT, SIGINT});
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const Table table = ReadCsv(result.out);
    ASSERT_EQ(table.size(), 2u) << result.out;
    EXPECT_NE(result.out.find("interrupted while writing"), std::string::npos) << result.out;
    // The interrupted write did reach the unit's log, so it needs a row although velctl never
    // confirmed it.
    ExpectEveryPostReported(ReadFile(site.units.postLog), table);
    // The slow unit's read-back alone would take two seconds after the post.
    EXPECT_LT(took, 30s);
}

// Killed outright, plan leaves a row for every unit it had written a moment before.
TEST_F(VelctlSiteSignals, AKilledPlanLeavesTheRowsOfItsWrites)
{
    const SlowSite site = StartSlowSite("127.18.5", 6);
    if (!site.units.process)
        GTEST_SKIP() << "the simulated units did not start";
    const fs::path log = site.units.postLog;
    std::jthread killer;
    const ProcessResult result =
        Velctl({"plan", "--jobs", "2", WritePlan("killed.csv", site.plan)}, [&](pid_t pid) {
            killer = std::jthread([pid, log] {
                const auto deadline = std::chrono::steady_clock::now() + 60s;
                // Two jobs can have at most two writes open, so a third post means that at least
                // one job has gone on from its first row.
                while (Lines(ReadFile(log)).size() < 3 &&
                       std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(2ms);
                // SIGKILL cannot be caught, so velctl gets no chance to flush or tidy up; the rows
                // found afterwards had left the process before.
                kill(pid, SIGKILL);
            });
        });
    killer.join();
    // A child ended by a signal has no exit code of its own; the result is expected to hold -1 for
    // it.
    EXPECT_EQ(result.exitCode, -1);
    const Table table = ReadCsv(result.out);
    // At most the two writes under way at the kill lack their row.
    const std::size_t posts = Lines(ReadFile(log)).size();
    // With 5 posts at least 3 rows must be there. The 2 is added on the left because subtracting
    // it from an unsigned count below 2 would wrap around.
    EXPECT_GE(table.size() + 2, posts) << result.out;
    EXPECT_TRUE(result.out.empty() || result.out.ends_with("\r\n")) << result.out;
}

TEST_F(VelctlSiteSignals, AnInterruptedInventoryEndsWithWholeRowsInOrder)
{
    std::vector<std::string> addresses;
    std::vector<std::string> faults;
    for (int host = 1; host <= 8; ++host) {
        const std::string address = "127.18.6." + std::to_string(host);
        addresses.push_back(address);
        faults.insert(faults.end(), {"--fault", address + "=slow"});
    }
    const Units units = StartUnits("terminal", addresses, faults);
    if (!units.process)
        GTEST_SKIP() << "the simulated units did not start";
    // Both rounds sweep the same units, each into its own file: first one SIGINT, then two.
    for (const int signals : {1, 2}) {
        SCOPED_TRACE(signals);
        const fs::path out = s_dir / ("inventory-" + std::to_string(signals) + ".csv");
        std::jthread sender;
        // The table goes to a file so that the thread can watch it grow. The exec replaces the
        // shell with velctl, so pid is velctl's own and the signal reaches it directly. The paths
        // are passed as $0, $1 and $2 and need no quoting of their own.
        const ProcessResult result = RunProcess(
            {"/bin/sh", "-c",
             "exec \"$0\" --password-file \"$1\" inventory --jobs 2 127.18.6.1-127.18.6.8 > \"$2\"",
             ProgramPath("velctl"), (s_dir / "password").string(), out.string()},
            kVelctlTimeout, [&](pid_t pid) {
                sender = std::jthread([pid, out, signals] {
                    const auto deadline = std::chrono::steady_clock::now() + 40s;
                    // Two lines are the header and the first row, which is why at least one row
                    // can be demanded below.
                    while (Lines(ReadFile(out)).size() < 2 &&
                           std::chrono::steady_clock::now() < deadline)
                        std::this_thread::sleep_for(2ms);
                    for (int i = 0; i < signals; ++i) {
                        kill(pid, SIGINT);
                        std::this_thread::sleep_for(50ms);
                    }
                });
            });
        sender.join();
        EXPECT_EQ(result.exitCode, 130) << result.err;
        const std::string text = ReadFile(out);
        ASSERT_TRUE(text.ends_with("\r\n")) << text;
        const Table table = ReadCsv(text);
        ASSERT_GE(table.size(), 1u);
        // All eight rows would mean that the sweep ran to its end before the interrupt took
        // effect.
        EXPECT_LT(table.size(), 8u) << text;
        for (std::size_t i = 0; i < table.size(); ++i) {
            // Row i must be host i + 1, so the table is an unbroken run from .1 even with two jobs
            // reading at once.
            EXPECT_EQ(table[i].at("address"), "127.18.6." + std::to_string(i + 1));
            // After one signal the reads under way finish, so each row is a full one. After two, a
            // row may instead say that it was cut off.
            if (signals == 1) {
                EXPECT_EQ(table[i].at("result"), "0") << text;
            } else if (table[i].at("result") != "0") {
                EXPECT_EQ(table[i].at("result"), "130");
                EXPECT_EQ(table[i].at("message"), "interrupted");
            }
        }
    }
}

} // namespace
} // namespace vel::test
