#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tools/velctl/site_fixture.h"

// The site commands with files as installers have them: an inventory opened in a spreadsheet,
// edited and saved as Excel or LibreOffice save it, then given to plan; plans that would send
// two units to one address; files that are no plan. Simulated units on loopback addresses
// 127.17.x.y, one block per test.
namespace vel::test {
namespace {

class VelctlPlanFiles : public VelctlSite {
protected:
    // Saves TABLE as a spreadsheet in FORMAT would, with the cells changed.
    static std::string SavedAs(const std::string& table, const std::string& name,
                               const std::string& format,
                               const std::vector<std::string>& edits = {})
    {
        const std::string in = WritePlan(name + ".in", table);
        const std::string out = (s_dir / name).string();
        std::vector<std::string> argv = {PYTHON3_PATH, SPREADSHEET_SAVE_SCRIPT, in, out, format};
        argv.insert(argv.end(), edits.begin(), edits.end());
        const ProcessResult saved = RunProcess(argv, 20s);
        EXPECT_EQ(saved.exitCode, 0) << saved.err;
        return out;
    }

    // Three terminal units and a central one, with names a spreadsheet could take for
    // formulas.
    struct SmallSite {
        Units terminals, central;
        bool up = false;
    };
    static SmallSite StartSmallSite(const std::string& prefix)
    {
        SmallSite site;
        site.terminals = StartUnits("terminal", {prefix + ".1", prefix + ".2", prefix + ".3"},
                                    {"--set", "S98=-hall", "--set", "S462==1+2"});
        site.central = StartUnits("central", {prefix + ".20"});
        site.up = site.terminals.process && site.central.process;
        return site;
    }
};

#define START_SMALL_SITE(site, prefix)                                                             \
    const SmallSite site = StartSmallSite(prefix);                                                 \
    if (!(site).up)                                                                                \
    GTEST_SKIP() << "the simulated site did not start"

// Inventory, open in Excel, change two cells, save, dry run, plan, inventory again: only the
// two changed units are written, each once.
TEST_F(VelctlPlanFiles, TheRoundTripWritesOnlyTheChangedCells)
{
    START_SMALL_SITE(site, "127.17.1");
    const ProcessResult inventory = Velctl({"inventory", "--excel", "127.17.1.1-127.17.1.20"});
    ASSERT_EQ(inventory.exitCode, 0) << inventory.err;
    ASSERT_TRUE(inventory.out.starts_with("\xEF\xBB\xBF"
                                          "address;mac;type;"))
        << inventory.out;
    // Values a spreadsheet would take for formulas are made inert.
    EXPECT_NE(inventory.out.find(";'-hall;'=1+2;"), std::string::npos) << inventory.out;

    const std::string plan =
        SavedAs(inventory.out, "round-trip.csv", "excel-utf8",
                {"127.17.1.2:DHCPNameEdit=hall-2", "127.17.1.20:StreamBitrateGLEdit=5"});
    const ProcessResult dryRun = Velctl({"plan", "--dry-run", plan});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
    EXPECT_EQ(dryRun.out, "address,result,message,verified\r\n"
                          "127.17.1.1,0,unchanged,-\r\n"
                          "127.17.1.2,0,,-\r\n"
                          "127.17.1.3,0,unchanged,-\r\n"
                          "127.17.1.20,0,,-\r\n");
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");

    const ProcessResult written = Velctl({"plan", plan});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    const Table table = ReadCsv(written.out);
    ASSERT_EQ(table.size(), 4u) << written.out;
    for (const auto& row : table) {
        const bool changed =
            row.at("address") == "127.17.1.2" || row.at("address") == "127.17.1.20";
        EXPECT_EQ(row.at("result"), "0") << row.at("address");
        EXPECT_EQ(row.at("message"), changed ? "" : "unchanged") << row.at("address");
        EXPECT_EQ(row.at("verified"), changed ? "yes" : "-") << row.at("address");
    }
    const std::vector<std::string> posts = Lines(ReadFile(site.terminals.postLog));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].find("&S98=hall-2&"), std::string::npos) << posts[0];
    const std::vector<std::string> centralPosts = Lines(ReadFile(site.central.postLog));
    ASSERT_EQ(centralPosts.size(), 1u);
    EXPECT_NE(centralPosts[0].find("&B505=32&"), std::string::npos) << centralPosts[0];

    const ProcessResult again = Velctl({"inventory", "127.17.1.2", "127.17.1.20"});
    const Table after = ReadCsv(again.out);
    ASSERT_EQ(after.size(), 2u) << again.out;
    EXPECT_EQ(after[0].at("DHCPNameEdit"), "hall-2");
    EXPECT_EQ(after[1].at("StreamBitrateGLEdit"), "5");
}

// The same table as Excel's plain CSV (Windows-1251), LibreOffice's comma or tab files: each is
// read to the same plan.
TEST_F(VelctlPlanFiles, EverySpreadsheetsCsvIsTheSamePlan)
{
    START_SMALL_SITE(site, "127.17.2");
    const ProcessResult inventory = Velctl({"inventory", "127.17.2.1-127.17.2.20"});
    ASSERT_EQ(inventory.exitCode, 0) << inventory.err;
    for (const std::string format : {"excel-1251", "calc", "calc-tab"}) {
        SCOPED_TRACE(format);
        const std::string plan =
            SavedAs(inventory.out, format + ".csv", format, {"127.17.2.3:SNMPLocEdit=floor.3"});
        const ProcessResult dryRun = Velctl({"plan", "--dry-run", plan});
        EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err;
        EXPECT_EQ(dryRun.out, "address,result,message,verified\r\n"
                              "127.17.2.1,0,unchanged,-\r\n"
                              "127.17.2.2,0,unchanged,-\r\n"
                              "127.17.2.3,0,,-\r\n"
                              "127.17.2.20,0,unchanged,-\r\n");
    }
    // A Cyrillic name typed into Excel arrives converted, and is refused as the window refuses it.
    const std::string cyrillic =
        SavedAs(inventory.out, "cyrillic.csv", "excel-1251", {"127.17.2.1:DHCPNameEdit=Зал-1"});
    const ProcessResult refused = Velctl({"plan", cyrillic});
    EXPECT_EQ(refused.exitCode, 64);
    EXPECT_NE(refused.err.find("cyrillic.csv: the file is not UTF-8; it was read as Windows-1251"),
              std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("line 2, column DHCPNameEdit: not a name of Latin letters"),
              std::string::npos)
        << refused.err;
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
}

// A changed cell of a column plan cannot write is never dropped: the plan is refused.
TEST_F(VelctlPlanFiles, ChangedRecordsRefuseThePlan)
{
    START_SMALL_SITE(site, "127.17.3");
    const ProcessResult inventory = Velctl({"inventory", "127.17.3.1-127.17.3.3"});
    ASSERT_EQ(inventory.exitCode, 0) << inventory.err;
    const std::string plan = SavedAs(inventory.out, "records.csv", "calc",
                                     {"127.17.3.1:S462=floor.9", "127.17.3.2:result=seen by Ivan",
                                      "127.17.3.2:B244=70", "127.17.3.3:B0=0192"});
    const ProcessResult result = Velctl({"plan", plan});
    EXPECT_EQ(result.exitCode, 64);
    EXPECT_EQ(result.out, "");
    EXPECT_NE(result.err.find("line 2, column S462: the unit has \"=1+2\""), std::string::npos)
        << result.err;
    EXPECT_NE(result.err.find("line 3, column B244"), std::string::npos) << result.err;
    // The installer's own note and a number as a spreadsheet may rewrite it are no faults.
    EXPECT_EQ(result.err.find("column result"), std::string::npos) << result.err;
    EXPECT_EQ(result.err.find("line 4"), std::string::npos) << result.err;
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
}

TEST_F(VelctlPlanFiles, NoTwoUnitsAreSentToOneAddress)
{
    START_SMALL_SITE(site, "127.17.4");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"address,NewIPAddressEdit\n127.17.4.1,192.168.0.61\n127.17.4.2,192.168.0.61\n",
         "line 3, column NewIPAddressEdit: 192.168.0.61 is also the new address of the unit on "
         "line 2"},
        // 127.17.4.3 keeps its address; no unit may move onto it.
        {"address,NewIPAddressEdit,NewGWEdit,DHCPNameEdit\n"
         "127.17.4.1,127.17.4.3,127.17.4.254,\n127.17.4.3,,,hall\n",
         "line 2, column NewIPAddressEdit: 127.17.4.3 is the address of the unit on line 3, "
         "which keeps it"},
    };
    for (const auto& [text, refusal] : cases) {
        const ProcessResult result = Velctl({"plan", WritePlan("one-address.csv", text)});
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(refusal), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
}

// Files that are no plan are refused at once, without being read whole or waited on.
TEST_F(VelctlPlanFiles, OnlyARegularFileOfBoundedSizeIsAPlan)
{
    const fs::path fifo = s_dir / "plan.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const fs::path large = s_dir / "large.csv";
    std::ofstream(large) << "address,VolumeEdit\n";
    fs::resize_file(large, 17 * 1024 * 1024);
    const struct {
        std::string path;
        std::string why;
    } cases[] = {
        {s_dir.string(), "it is a directory"},
        {fifo.string(), "it is not a regular file"},
        {"/dev/zero", "it is not a regular file"},
        {large.string(), "it is larger than 16 MiB"},
        {(s_dir / "missing.csv").string(), "No such file"},
    };
    for (const auto& c : cases) {
        const auto begin = std::chrono::steady_clock::now();
        const ProcessResult result = Velctl({"plan", c.path});
        EXPECT_LT(std::chrono::steady_clock::now() - begin, 10s) << c.path;
        EXPECT_EQ(result.exitCode, 64) << c.path;
        EXPECT_NE(result.err.find(c.why), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(VelctlPlanFiles, EachCommandsHelpIsItsUsage)
{
    for (const std::string command : {"read", "apply", "discover", "inventory", "plan"}) {
        const ProcessResult help = Velctl({command, "--help"});
        EXPECT_EQ(help.exitCode, 0) << command;
        EXPECT_TRUE(help.out.starts_with("Usage: velctl [--password-file FILE] " + command))
            << help.out;
        EXPECT_NE(help.out.find("\n    "), std::string::npos) << help.out;
        EXPECT_EQ(help.err, "");
    }
    const ProcessResult unknown = Velctl({"plans"});
    EXPECT_EQ(unknown.exitCode, 64);
    EXPECT_NE(unknown.err.find("unknown command plans"), std::string::npos);
    // One usage line, not the whole help.
    EXPECT_LT(Lines(unknown.err).size(), 4u) << unknown.err;
}

} // namespace
} // namespace vel::test
