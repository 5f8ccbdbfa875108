/*
 * Drives ReadInventory and RunPlan with real worker threads against simulated units that the whole
 * suite shares. Inventory tests look at the rows and progress handed to the callbacks, including
 * what a stop request cuts short. Plan tests turn CSV text into rows, run them with a probe double
 * in place of a real probe, and compare outcomes or refusals. Whether anything was written is
 * judged from the units' log of posts, read before and after a run. Since units and log outlive
 * each test, a setting written by one test is still there for the next.
 */
#include <chrono>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "site/inventory.h"
#include "site/plan_file.h"
#include "site/plan_run.h"
#include "support/probe_double.h"
#include "support/simulated_unit.h"

// The site engine itself, its worker threads against simulated units on loopback addresses
// 127.16.10.x (also run under ThreadSanitizer).
namespace vel::site {
namespace {

using namespace std::chrono_literals;

const std::string kPassword = "secret12";
// A unit that takes connections and never answers: only a stop request ends a read there.
const std::string kSilentUnit = "127.16.10.20";

class SiteEngine : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::vector<std::string> args = {"--fault",   "127.16.10.5=always401",
                                         "--fault",   kSilentUnit + "=silent",
                                         "--address", kSilentUnit};
        for (int host = 2; host <= 9; ++host)
            args.insert(args.end(), {"--address", "127.16.10." + std::to_string(host)});
        s_units = new test::SimulatedUnit(
            {.kind = "", .password = kPassword, .args = args, .timeout = "60"});
        s_ready = s_units->Ready();
    }
    static void TearDownTestSuite() { delete s_units; }
    void SetUp() override
    {
        // A skip in SetUp keeps the test body from running, so no test goes on with units that are
        // not there.
        if (!s_ready)
            GTEST_SKIP() << "the simulated units did not start: " << s_units->Output();
    }

    // Reads the whole log afresh on each call. Equal texts before and after a run mean that the
    // run posted nothing.
    static std::string Posts()
    {
        std::ifstream file(s_units->PostLog(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    static inline test::SimulatedUnit* s_units = nullptr;
    static inline bool s_ready = false;
    // GoogleTest builds a new fixture object for each test, so the probe's answers and its list of
    // questions start empty, unlike the static units above.
    test::ProbeDouble m_probe;
};

std::vector<PlanRow> Rows(const std::string& text)
{
    ParsedPlan plan = ParsePlan(text);
    // ASSERT_EQ returns without a value and so cannot be used in a function that returns one. A
    // parse error is recorded here and the caller goes on with whatever rows there are.
    EXPECT_EQ(plan.error, "");
    return std::move(plan.rows);
}

PlanRequest Request(int jobs = kPlanJobs)
{
    PlanRequest request;
    request.password = kPassword;
    request.jobs = jobs;
    return request;
}

TEST_F(SiteEngine, InventoryHandsRowsOnInAddressOrderWhateverOrderTheyFinishIn)
{
    InventoryRequest request;
    // The range gives 12 addresses and .40 one more. The second .3 is already in the range and
    // adds none, which leaves 13 rows.
    ASSERT_EQ(AddTarget("127.16.10.1-127.16.10.12", request.targets), std::nullopt);
    ASSERT_EQ(AddTarget("127.16.10.40", request.targets), std::nullopt);
    ASSERT_EQ(AddTarget("127.16.10.3", request.targets), std::nullopt);
    request.jobs = 5;
    request.password = kPassword;
    std::vector<std::string> addresses;
    std::vector<int> results;
    std::vector<bool> listed;
    Progress last;
    std::size_t reports = 0;
    ReadInventory(
        request, {},
        [&](const InventoryRow& row) {
            // The lists are filled without a lock, so the test relies on rows being handed over
            // one at a time.
            addresses.push_back(AddressText(row.address));
            results.push_back(static_cast<int>(row.result));
            listed.push_back(IsListed(row));
            if (row.result == core::DeviceResult::Ok) {
                EXPECT_EQ(row.settings.Size(), 63u);
            }
        },
        [&](const Progress& progress) {
            // Each report must raise done by exactly one, so a lost, repeated or reordered report
            // fails here.
            EXPECT_EQ(progress.done, ++reports);
            last = progress;
        });
    const std::vector<std::string> expected = {
        "127.16.10.1",  "127.16.10.2",  "127.16.10.3", "127.16.10.4", "127.16.10.5",
        "127.16.10.6",  "127.16.10.7",  "127.16.10.8", "127.16.10.9", "127.16.10.10",
        "127.16.10.11", "127.16.10.12", "127.16.10.40"};
    EXPECT_EQ(addresses, expected);
    // In address order: 2 where no unit is (.1, .10 to .12 and .40), 1 at .5, which refuses the
    // password, and 0 at the seven units that were read.
    EXPECT_EQ(results, (std::vector<int>{2, 0, 0, 0, 1, 0, 0, 0, 0, 2, 2, 2, 2}));
    // Empty addresses inside a range are not listed, but .40 was named on its own, so it is listed
    // although nothing answers there.
    EXPECT_EQ(listed, (std::vector<bool>{false, true, true, true, true, true, true, true, true,
                                         false, false, false, true}));
    EXPECT_EQ(last.done, 13u);
    EXPECT_EQ(last.total, 13u);
    // The unit at .5 counts as found although it refused the password: seven units read plus this
    // one.
    EXPECT_EQ(last.found, 8u);
    EXPECT_EQ(last.failures, 2u); // the 401 and the named address without a unit
}

TEST_F(SiteEngine, StopRequestsEndNewUnitsAndTheReadsUnderWay)
{
    InventoryRequest request;
    ASSERT_EQ(AddTarget(kSilentUnit, request.targets), std::nullopt);
    ASSERT_EQ(AddTarget("127.16.10.40", request.targets), std::nullopt);
    // With a single job the second address has to wait behind the silent unit. With two it would
    // start at once, and the check that it never starts would mean nothing.
    request.jobs = 1;
    request.password = kPassword;
    std::stop_source noNewUnits;
    std::stop_source cut;
    std::vector<InventoryRow> rows;
    std::chrono::steady_clock::time_point stopped;
    std::chrono::steady_clock::time_point arrived;
    // The silent unit's read waits for an answer that never comes; its own bound is the
    // exchange's two-second idle timeout, so a row within a second of the stop was cut.
    std::jthread stopper([&] {
        std::this_thread::sleep_for(1s);
        // The time is taken before the requests, so the difference measured below covers the whole
        // reaction to them.
        stopped = std::chrono::steady_clock::now();
        noNewUnits.request_stop();
        cut.request_stop();
    });
    ReadInventory(request, {.noNewUnits = noNewUnits.get_token(), .cutReads = cut.get_token()},
                  [&](const InventoryRow& row) {
                      arrived = std::chrono::steady_clock::now();
                      rows.push_back(row);
                  },
                  {});
    // The join makes the stopper's write to stopped visible here, so it must come before the
    // comparison below.
    stopper.join();
    // The next address (no unit there) is never started.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(AddressText(rows[0].address), kSilentUnit);
    EXPECT_TRUE(rows[0].interrupted);
    EXPECT_NE(rows[0].result, core::DeviceResult::Ok);
    // The stop comes about 1 s into the read, so a row within 900 ms arrives at about 1.9 s at the
    // latest, before the two-second timeout could have ended the read by itself.
    EXPECT_LT(arrived - stopped, 900ms);
}

TEST_F(SiteEngine, PlanStartsNoUnitOnceStopped)
{
    const std::vector<PlanRow> rows =
        Rows("address,VolumeEdit\n127.16.10.2,10\n127.16.10.3,11\n127.16.10.4,12\n");
    std::stop_source stopped;
    // The stop is requested before RunPlan is called, so no row has a chance to begin.
    stopped.request_stop();
    const std::string postsBefore = Posts();
    std::vector<std::size_t> reported;
    const PlanResult result =
        RunPlan(rows, Request(), m_probe, {.noNewUnits = stopped.get_token(), .cutReads = {}},
                {.onRow = [&](std::size_t i, const RowOutcome&) { reported.push_back(i); },
                 .onWriteStarted = {},
                 .progress = {}});
    EXPECT_TRUE(result.refusals.empty());
    ASSERT_EQ(result.outcomes.size(), 3u);
    for (const RowOutcome& outcome : result.outcomes)
        EXPECT_EQ(outcome.status, RowStatus::NotStarted);
    // Rows that never started are still reported, once each and in plan order, so a caller gets an
    // outcome for every line.
    EXPECT_EQ(reported, (std::vector<std::size_t>{0, 1, 2}));
    EXPECT_EQ(Posts(), postsBefore);
}

TEST_F(SiteEngine, PlanWritesEachChangedRowOnceAndVerifiesIt)
{
    std::string text = "address,DHCPNameEdit,VolumeEdit\n";
    // Row index i belongs to host i + 2, so index 3 below is 127.16.10.5. The engine- names are
    // used by no other test here, which matters because the log holds the posts of the whole
    // suite.
    for (int host = 2; host <= 9; ++host)
        text += "127.16.10." + std::to_string(host) + ",engine-" + std::to_string(host) + "," +
                std::to_string(host * 10) + "\n";
    std::mutex mutex;
    std::vector<std::size_t> reported;
    std::vector<std::size_t> writes;
    std::size_t reading = 0;
    std::size_t writing = 0;
    const PlanResult result =
        RunPlan(Rows(text), Request(3), m_probe, {},
                {.onRow = [&](std::size_t i, const RowOutcome&) { reported.push_back(i); },
                 .onWriteStarted = [&](std::size_t i) { writes.push_back(i); },
                 .progress =
                     [&](const Progress& progress) {
                         // Reading and writing are counted apart, each from 1 upwards. The lock
                         // covers both counters, as progress may be reported from different worker
                         // threads.
                         const std::lock_guard lock(mutex);
                         std::size_t& done =
                             progress.step == Progress::Step::Reading ? reading : writing;
                         EXPECT_EQ(progress.done, ++done);
                     }});
    ASSERT_TRUE(result.refusals.empty());
    ASSERT_EQ(result.outcomes.size(), 8u);
    EXPECT_EQ(reading, 8u);
    EXPECT_EQ(writing, 7u); // 127.16.10.5 refuses the password at the read already
    EXPECT_EQ(reported.size(), 8u);
    // Seven writes for eight reported rows: a row that fails at the read is reported but never
    // starts a write.
    EXPECT_EQ(writes.size(), 7u);
    for (std::size_t i = 0; i < result.outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        const RowOutcome& outcome = result.outcomes[i];
        if (i == 3) {
            EXPECT_EQ(outcome.status, RowStatus::ReadFailed);
            EXPECT_EQ(outcome.device, core::DeviceResult::AuthRefused);
            continue;
        }
        EXPECT_EQ(outcome.status, RowStatus::Written) << outcome.detail;
        EXPECT_EQ(outcome.verified, Verification::Shown) << outcome.detail;
    }
    const std::string posts = Posts();
    for (int host = 2; host <= 9; ++host) {
        // S98 is the name under which the DHCPNameEdit value is posted. The closing & ends the
        // value, so engine-2 could not match a longer name such as engine-20.
        const std::string name = "S98=engine-" + std::to_string(host) + "&";
        const auto first = posts.find(name);
        EXPECT_EQ(first != std::string::npos, host != 5) << name;
        if (first != std::string::npos) {
            // The search resumes one character after the first hit, so any later hit is a second
            // post of the same name.
            EXPECT_EQ(posts.find(name, first + 1), std::string::npos) << name << " twice";
        }
    }

    // The same plan again changes nothing: every row is unchanged and nothing is posted.
    const PlanResult again = RunPlan(Rows(text), Request(3), m_probe, {}, {});
    for (std::size_t i = 0; i < again.outcomes.size(); ++i) {
        if (i != 3) {
            EXPECT_EQ(again.outcomes[i].status, RowStatus::Unchanged) << i;
        }
    }
    EXPECT_EQ(Posts(), posts);
}

TEST_F(SiteEngine, RefusedPlanWritesNothingAndNamesEveryLine)
{
    const std::vector<PlanRow> rows = Rows("address,NewIPAddressEdit,DHCPNameEdit\n"
                                           "127.16.10.2,192.168.0.9,fine-name\n"
                                           "127.16.10.3,192.168.0.9,\n"
                                           "127.16.10.4,,hall 4!\n");
    const std::string postsBefore = Posts();
    std::size_t reported = 0;
    const PlanResult result = RunPlan(rows, Request(), m_probe, {},
                                      {.onRow = [&](std::size_t, const RowOutcome&) { ++reported; },
                                       .onWriteStarted = {},
                                       .progress = {}});
    ASSERT_EQ(result.refusals.size(), 2u);
    EXPECT_EQ(result.refusals[0].line, 3);
    EXPECT_EQ(result.refusals[0].column, "NewIPAddressEdit");
    EXPECT_NE(result.refusals[0].reason.find("also the new address of the unit on line 2"),
              std::string::npos)
        << result.refusals[0].reason;
    EXPECT_EQ(result.refusals[1].line, 4);
    EXPECT_EQ(result.refusals[1].column, "DHCPNameEdit");
    // A refused plan reports no row outcomes. The caller learns of it through refusals alone.
    EXPECT_EQ(reported, 0u);
    EXPECT_EQ(Posts(), postsBefore);
}

// After the plan's own rows, a move must not land on a unit the search answered for, one the
// caller knows, or an address that answers the probe: all asked in one probe, nothing written.
TEST_F(SiteEngine, PlanMovesNoUnitOntoAnAddressInUse)
{
    // One row for each source of knowledge: .77 answers the probe, .78 was answered for in the
    // search, .79 is a unit the caller knows, and .80 is free.
    const std::vector<PlanRow> rows = Rows("address,NewIPAddressEdit\n"
                                           "127.16.10.2,192.168.0.77\n"
                                           "127.16.10.3,192.168.0.78\n"
                                           "127.16.10.4,192.168.0.79\n"
                                           "127.16.10.6,192.168.0.80\n");
    PlanRequest request = Request();
    core::TCEVELDevice answered;
    answered.IPAddress = "192.168.0.78";
    answered.MACAddress = "00:0e:4f:00:00:78";
    // The search's answers are keyed by address text, while the caller's other units and the
    // probe's answers are keyed by address number.
    request.answered[answered.IPAddress].push_back(answered);
    request.otherUnits[*AddressNumber("192.168.0.79")] = "the unit in row 9";
    m_probe.answers[*AddressNumber("192.168.0.77")] = {.port = 80, .echo = false};
    const std::string postsBefore = Posts();

    const PlanResult result = RunPlan(rows, request, m_probe, {}, {});
    ASSERT_EQ(result.refusals.size(), 3u);
    const struct {
        int line;
        std::string reason;
    } expected[] = {
        {2, "192.168.0.77 is in use (answers on port 80)"},
        {3, "192.168.0.78 is in use (MAC 00:0e:4f:00:00:78)"},
        {4, "192.168.0.79 is in use (the unit in row 9)"},
    };
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(result.refusals[i].line, expected[i].line);
        EXPECT_EQ(result.refusals[i].column, "NewIPAddressEdit");
        EXPECT_EQ(result.refusals[i].reason, expected[i].reason);
        // Set when the refusal is about an address in use, which tells it apart from other
        // refusals in the same column, such as the swap in the last test.
        EXPECT_TRUE(result.refusals[i].addressInUse.has_value());
    }
    ASSERT_EQ(m_probe.asked.size(), 1u);
    // Only .77 and .80 are asked about, since .78 and .79 are already known to be taken.
    EXPECT_EQ(m_probe.asked[0], (std::vector<std::uint32_t>{*AddressNumber("192.168.0.77"),
                                                            *AddressNumber("192.168.0.80")}));
    EXPECT_EQ(Posts(), postsBefore);

    // The override asks nothing and lets the plan through.
    request.allowAddressInUse = true;
    // With the refusals lifted the rows would really be written, so the dry run keeps the units as
    // they are and each row ends as WouldWrite.
    request.dryRun = true;
    const PlanResult allowed = RunPlan(rows, request, m_probe, {}, {});
    EXPECT_TRUE(allowed.refusals.empty());
    for (const RowOutcome& outcome : allowed.outcomes)
        EXPECT_EQ(outcome.status, RowStatus::WouldWrite);
    // Still the one question from the first run, as the double keeps its list between runs.
    EXPECT_EQ(m_probe.asked.size(), 1u);
    EXPECT_EQ(Posts(), postsBefore);
}

TEST_F(SiteEngine, UnitsThatSwapAddressesAreRefused)
{
    // Each unit wants the address the other still holds, so neither could move first without a
    // clash. Both rows are refused, and the reason names the line of the other unit.
    const std::vector<PlanRow> rows = Rows("address,NewIPAddressEdit,NewGWEdit\n"
                                           "127.16.10.2,127.16.10.3,127.16.10.1\n"
                                           "127.16.10.3,127.16.10.2,127.16.10.1\n");
    const PlanResult result = RunPlan(rows, Request(), m_probe, {}, {});
    ASSERT_EQ(result.refusals.size(), 2u);
    EXPECT_EQ(result.refusals[0].reason,
              "127.16.10.3 is the address of the unit on line 3, which moves away in the same "
              "plan; move one unit to a free address first");
    // The clash lies within the plan itself, so addressInUse stays unset and the probe is never
    // asked.
    EXPECT_FALSE(result.refusals[0].addressInUse.has_value());
    EXPECT_TRUE(m_probe.asked.empty());
}

} // namespace
} // namespace vel::site
