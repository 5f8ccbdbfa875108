#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "site/inventory.h"
#include "site/plan_run.h"
#include "support/simulated_unit.h"

// The site engine itself, its worker threads against simulated units on loopback addresses
// 127.14.10.x (also run under ThreadSanitizer).
namespace vel::site {
namespace {

using namespace std::chrono_literals;

const std::string kPassword = "secret12";

class SiteEngine : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        std::vector<std::string> args = {"--fault", "127.14.10.5=always401"};
        for (int host = 2; host <= 9; ++host)
            args.insert(args.end(), {"--address", "127.14.10." + std::to_string(host)});
        s_units = new test::SimulatedUnit(
            {.kind = "", .password = kPassword, .args = args, .timeout = "60"});
        s_ready = s_units->Ready();
    }
    static void TearDownTestSuite() { delete s_units; }
    void SetUp() override
    {
        if (!s_ready)
            GTEST_SKIP() << "the simulated units did not start: " << s_units->Output();
    }

    static std::string Posts()
    {
        std::ifstream file(s_units->PostLog(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    static inline test::SimulatedUnit* s_units = nullptr;
    static inline bool s_ready = false;
};

TEST_F(SiteEngine, InventoryHandsRowsOnInAddressOrderWhateverOrderTheyFinishIn)
{
    InventoryRequest request;
    ASSERT_EQ(AddTarget("127.14.10.1-127.14.10.12", request.targets), std::nullopt);
    ASSERT_EQ(AddTarget("127.14.10.40", request.targets), std::nullopt);
    ASSERT_EQ(AddTarget("127.14.10.3", request.targets), std::nullopt);
    request.jobs = 5;
    request.password = kPassword;
    std::vector<std::string> addresses;
    std::vector<int> results;
    std::vector<bool> listed;
    Progress last;
    std::size_t reports = 0;
    ReadInventory(
        request,
        [&](const InventoryRow& row) {
            addresses.push_back(AddressText(row.address));
            results.push_back(row.result);
            listed.push_back(IsListed(row));
            if (row.result == 0) {
                EXPECT_EQ(row.settings.Size(), 63u);
            }
        },
        [&](const Progress& progress) {
            EXPECT_EQ(progress.done, ++reports);
            last = progress;
        });
    const std::vector<std::string> expected = {
        "127.14.10.1",  "127.14.10.2",  "127.14.10.3", "127.14.10.4", "127.14.10.5",
        "127.14.10.6",  "127.14.10.7",  "127.14.10.8", "127.14.10.9", "127.14.10.10",
        "127.14.10.11", "127.14.10.12", "127.14.10.40"};
    EXPECT_EQ(addresses, expected);
    EXPECT_EQ(results, (std::vector<int>{2, 0, 0, 0, 1, 0, 0, 0, 0, 2, 2, 2, 2}));
    EXPECT_EQ(listed, (std::vector<bool>{false, true, true, true, true, true, true, true, true,
                                         false, false, false, true}));
    EXPECT_EQ(last.done, 13u);
    EXPECT_EQ(last.total, 13u);
    EXPECT_EQ(last.found, 8u);
    EXPECT_EQ(last.failures, 2u); // the 401 and the named address without a unit
}

std::vector<PlanRow> Rows(const std::string& text)
{
    PlanCheck check = CheckPlan(text);
    EXPECT_EQ(check.error, "");
    return std::move(check.rows);
}

TEST_F(SiteEngine, PlanStartsNoRowOnceInterrupted)
{
    const std::vector<PlanRow> rows =
        Rows("address,VolumeEdit\n127.14.10.2,10\n127.14.10.3,11\n127.14.10.4,12\n");
    PlanRequest request;
    request.password = kPassword;
    std::atomic<bool> interrupted{true};
    const std::vector<PlanOutcome> outcomes = RunPlan(rows, request, interrupted, {});
    ASSERT_EQ(outcomes.size(), 3u);
    for (const PlanOutcome& outcome : outcomes) {
        EXPECT_EQ(outcome.result, kResultNotStarted);
        EXPECT_EQ(outcome.message, "not started");
        EXPECT_EQ(outcome.verified, "-");
    }
    EXPECT_EQ(Posts(), "");
}

TEST_F(SiteEngine, PlanWritesEachRowOnceAndVerifiesIt)
{
    std::string text = "address,DHCPNameEdit,VolumeEdit\n";
    for (int host = 2; host <= 9; ++host)
        text += "127.14.10." + std::to_string(host) + ",engine-" + std::to_string(host) + "," +
                std::to_string(host * 10) + "\n";
    PlanRequest request;
    request.password = kPassword;
    request.jobs = 3;
    std::atomic<bool> interrupted{false};
    std::mutex mutex;
    std::size_t reports = 0;
    const std::vector<PlanOutcome> outcomes =
        RunPlan(Rows(text), request, interrupted, [&](const Progress& progress) {
            const std::lock_guard lock(mutex);
            EXPECT_EQ(progress.done, ++reports);
        });
    ASSERT_EQ(outcomes.size(), 8u);
    for (std::size_t i = 0; i < outcomes.size(); ++i) {
        SCOPED_TRACE(i);
        const bool refused = i == 3; // 127.14.10.5 answers 401
        EXPECT_EQ(outcomes[i].result, refused ? 1 : 0) << outcomes[i].message;
        EXPECT_EQ(outcomes[i].verified, refused ? "-" : "yes") << outcomes[i].message;
    }
    const std::string posts = Posts();
    for (int host = 2; host <= 9; ++host) {
        const std::string name = "S98=engine-" + std::to_string(host) + "&";
        const auto first = posts.find(name);
        EXPECT_EQ(first != std::string::npos, host != 5) << name;
        if (first != std::string::npos) {
            EXPECT_EQ(posts.find(name, first + 1), std::string::npos) << name << " twice";
        }
    }
}

} // namespace
} // namespace vel::site
