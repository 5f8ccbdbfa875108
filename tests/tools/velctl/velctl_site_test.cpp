/*
 * Drives velctl's inventory, plan and apply commands against small sites of simulated units and
 * compares exit codes, CSV tables and error texts with what each unit must have led to. The units
 * log every post they receive, so a test can prove that a refused or dry run wrote nothing and
 * that an accepted one wrote once per unit. Most tests start the units, write a plan or backup
 * file into the suite's folder, run velctl, and then read the logs. Terminal output is tested by
 * running velctl under script(1), and the interrupt test signals it from a thread.
 */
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

#include "tools/velctl/site_fixture.h"

// velctl inventory, plan and restore against simulated sites on loopback addresses
// 127.14.x.y, one block of addresses per test.
namespace vel::test {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

TEST_F(VelctlSite, InventoryListsEveryUnitOfASweepAndEveryNamedAddress)
{
    START_SITE(site, "127.14.1");
    // The targets overlap on purpose: .2 lies in the range, is named alone and is also in the /27,
    // which spans .0 to .31. It still gets a single row.
    const ProcessResult result = Velctl({"inventory", "--jobs", "16", "127.14.1.1-127.14.1.40",
                                         "127.14.1.50", "127.14.1.2", "127.14.1.0/27"});
    // 1 means that some unit failed, here .4, .5 and .50. These failures are told in the table
    // only, and standard error stays empty.
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(result.err, "");
    ASSERT_TRUE(result.out.starts_with(
        "address,mac,type,version,name,result,message,NewIPAddressEdit,NewMaskEdit,NewGWEdit,"
        "NewDNSEdit,DHCPNameEdit,SNMPLocEdit,VolumeEdit,StreamTypeEdit,StreamIPAddrEdit,"
        "IsIpAddressStatic,NewIPAddressGLEdit,NewMaskGLEdit,NewGWGLEdit,StreamConnTypeGLEdit,"
        "StreamIPAddrGLEdit,StreamBitrateGLEdit,VELTYPE,B277b7,B0,B1,B2,B3,N8B0,"))
        << result.out;
    EXPECT_TRUE(result.out.find(",S98,S444,S462\r\n") != std::string::npos);
    EXPECT_TRUE(result.out.ends_with("\r\n"));

    std::vector<std::string> header;
    const Table table = ReadCsv(result.out, &header);
    // Seven columns from address to message, sixteen window fields from NewIPAddressEdit to
    // StreamBitrateGLEdit, and the sixty-three of the read-out, VELTYPE included: 86 in all.
    EXPECT_EQ(header.size(), 7u + 16u + 63u);
    struct Expected {
        std::string address;
        std::string result;
        std::string message;
        std::string kind;
    };
    // A silent address has a row only when it was named: .3 lies in the sweep and is left out,
    // while .50 is listed with result 2. The rows are compared by position, so sixteen jobs must
    // not change their order.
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
        // These four stay empty for units that are reached by address.
        for (const char* identity : {"mac", "type", "version", "name"})
            EXPECT_EQ(row.at(identity), "");
        // The window's fields of the unit's kind as the fill shows them; the others empty.
        if (expected[i].kind == "VELTN") {
            // The location holds a comma, quotes and a line break, so this also shows that the CSV
            // quoting survives the way out and back.
            EXPECT_EQ(row.at("S462"), kAwkwardLocation);
            EXPECT_EQ(row.at("S98"), "site-unit");
            EXPECT_EQ(row.at("B3"), "50");
            EXPECT_EQ(row.at("DHCPNameEdit"), "site-unit");
            EXPECT_EQ(row.at("NewIPAddressEdit"), "192.168.0.50");
            EXPECT_EQ(row.at("IsIpAddressStatic"), "1");
            EXPECT_EQ(row.at("NewIPAddressGLEdit"), "");
        } else if (expected[i].kind == "VELGL") {
            EXPECT_EQ(row.at("NewIPAddressGLEdit"), "10.0.0.20");
            EXPECT_EQ(row.at("StreamBitrateGLEdit"), "2");
            EXPECT_EQ(row.at("DHCPNameEdit"), "");
        } else if (expected[i].result != "0") {
            // A unit that could not be read has no values at all. The unknown unit on .30 has
            // result 0 and matches none of these branches, so only its leading columns and kind
            // are checked.
            EXPECT_EQ(row.at("B3"), "");
            EXPECT_EQ(row.at("NewIPAddressEdit"), "");
        }
    }
}

TEST_F(VelctlSite, ProgressGoesToATerminalOnly)
{
    const Units units = StartUnits("terminal", {"127.14.7.1", "127.14.7.2"});
    if (!units.process)
        GTEST_SKIP() << "the simulated units did not start";
    // Four addresses are swept and two answer. The silent two are no failure, so the exit code is
    // 0 and the output is a header and two rows.
    const ProcessResult piped = Velctl({"inventory", "127.14.7.1-127.14.7.4"});
    EXPECT_EQ(piped.exitCode, 0) << piped.err;
    EXPECT_EQ(piped.err, "");
    EXPECT_EQ(Lines(piped.out).size(), 3u) << piped.out;

    // script(1) gives velctl a terminal; its stderr goes there, its table elsewhere.
    const std::string command = ProgramPath("velctl") + " --password-file " +
                                (s_dir / "password").string() +
                                " inventory 127.14.7.1-127.14.7.4 2>&1 >/dev/null";
    // The order of the redirections matters: 2>&1 first points standard error at the terminal,
    // then >/dev/null takes the table away. The other way round both would be lost. With --return,
    // script exits with velctl's own code.
    const ProcessResult terminal =
        RunProcess({SCRIPT_PATH, "--quiet", "--return", "--command", command, "/dev/null"}, 30s);
    EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
    // The carriage return puts each progress text over the one before. All four addresses count as
    // read, but only the two that answered count as found.
    EXPECT_NE(terminal.out.find("\r4/4 read, 2 found, 0 failed"), std::string::npos)
        << terminal.out;
    // The closing newline leaves whatever is printed next on a line of its own.
    EXPECT_TRUE(terminal.out.ends_with("\n")) << terminal.out;

    // Table and progress on one terminal: the progress line is wiped before each row. One
    // unit at a time, so that the progress of the first is shown before the second row.
    const std::string both = ProgramPath("velctl") + " --password-file " +
                             (s_dir / "password").string() +
                             " inventory --jobs 1 127.14.7.1-127.14.7.4";
    // Here nothing is redirected, so rows and progress reach the same screen.
    const ProcessResult shared =
        RunProcess({SCRIPT_PATH, "--quiet", "--return", "--command", both, "/dev/null"}, 30s);
    EXPECT_EQ(shared.exitCode, 0) << shared.err;
    // The carriage return goes back to the first column and ESC [K erases to the end of the line,
    // so the row for .2 starts on an empty line.
    EXPECT_NE(shared.out.find("\r\x1b[K127.14.7.2,"), std::string::npos) << shared.out;
    // Erasing without going back first would leave the old progress text standing in front of the
    // row.
    EXPECT_EQ(shared.out.find("failed\x1b[K127."), std::string::npos) << shared.out;
}

TEST_F(VelctlSite, ATerminalGetsTheUnitsControlBytesEscaped)
{
    const Units units =
        StartUnits("terminal", {"127.14.11.1"}, {"--set", "S462=" + kAwkwardLocation});
    if (!units.process)
        GTEST_SKIP() << "the simulated unit did not start";
    // Standard error is dropped so that no progress text mixes with the row under test.
    const std::string command = ProgramPath("velctl") + " --password-file " +
                                (s_dir / "password").string() +
                                " inventory 127.14.11.1 2>/dev/null";
    const ProcessResult terminal =
        RunProcess({SCRIPT_PATH, "--quiet", "--return", "--command", command, "/dev/null"}, 30s);
    EXPECT_EQ(terminal.exitCode, 0) << terminal.err;
    // The quotes are doubled as CSV asks, and CR and LF become the visible text \x0d\x0a. The
    // bytes FF and FE are no control bytes and pass unchanged.
    EXPECT_NE(terminal.out.find(",\"a,b \"\"q\"\"\\x0d\\x0aline2 \xff\xfe end\""),
              std::string::npos)
        << terminal.out;
    // A raw line feed from the unit would have put "line2" at the start of a screen line.
    EXPECT_EQ(terminal.out.find("\nline2"), std::string::npos) << terminal.out;
}

TEST_F(VelctlSite, HelpDescribesTheSiteCommands)
{
    // Run without --password-file, so help must work before any password is set up.
    const ProcessResult help = RunProcess({ProgramPath("velctl"), "--help"}, 10s);
    EXPECT_EQ(help.exitCode, 0);
    // These are fragments, so the text around them may be reworded, but the command forms, column
    // names and exit codes named here must stay in the help.
    for (const char* text :
         {"inventory [--jobs N] [--seconds S] [--excel] TARGET...",
          "plan [--jobs N] [--dry-run] [--allow-address-in-use] [--seconds S] PLAN.csv",
          "apply ADDRESS [--from FILE] [--dry-run] [--allow-address-in-use] [FIELD=VALUE ...]",
          "Addresses in use:", "exits 9", "address,mac,type,version,name,result,message",
          "address,result,message,verified", "10.0.0.5-10.0.0.40", "10.0.1.0/24", "discover",
          "65 when no device password", "\"not started\"", "130 after Ctrl+C",
          "7 when FILE's VELTYPE", "8 the MAC check",
          "velctl: address A is answered by MAC1, MAC2"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
}

TEST_F(VelctlSite, NoPasswordExits65BeforeAnyUnitIsContacted)
{
    // No unit is started on this address. Had velctl gone on, inventory would have printed at
    // least its header, so the empty output shows that it stopped at the password.
    const std::string plan = WritePlan("nopassword.csv", "address,VolumeEdit\n127.14.8.1,40\n");
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"inventory", "127.14.8.1"}, {"plan", plan}}) {
        // Built by hand because this run needs a password file that does not exist.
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
    // The cases are a missing target, a bad octet after a good address, a range that runs
    // backwards, a prefix length above 32, job counts just outside 1 to 256, a search of zero
    // seconds and an unknown option. The empty output shows that the good address next to a bad
    // one is not read either.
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
    START_SITE(site, "127.14.2");
    // One plan serves several kinds of unit, so it has columns for terminals and for centrals. An
    // empty cell means that the row leaves that field alone.
    const std::string plan = WritePlan(
        "mixed.csv", "address,DHCPNameEdit,VolumeEdit,StreamBitrateGLEdit,NewIPAddressEdit\n"
                     "127.14.2.1,hall-1,40,,\n"
                     "127.14.2.3,hall-3,,,\n"
                     "127.14.2.4,hall-4,,,\n"
                     "127.14.2.5,hall-5,,,\n"
                     "127.14.2.6,hall-6,,,\n"
                     "127.14.2.7,hall-7,,,\n"
                     "127.14.2.8,,,,192.168.0.51\n"
                     "127.14.2.20,,,3,\n"
                     "127.14.2.21,hall-21,,,\n"
                     "127.14.2.30,,30,,\n"
                     "127.14.2.40,hall-40,,,\n");
    // Rows that fail do not hold up the others: the exit code is 1, yet each unit that could be
    // written was written.
    const ProcessResult result = Velctl({"plan", plan});
    EXPECT_EQ(result.exitCode, 1) << result.err;
    ASSERT_TRUE(result.out.starts_with("address,result,message,verified\r\n")) << result.out;
    const Table table = ReadCsv(result.out);
    struct Expected {
        std::string address, result, message, verified;
    };
    // In the last column "yes" means that the read-back matched and "no" that it did not, as on
    // .6, where the row still has result 0. A "-" stands where no read-back was made: the row
    // failed before it, or the unit moved to another address as .8 does.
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
    // Rows come as they are done; each one once.
    ASSERT_EQ(table.size(), expected.size()) << result.out;
    // Keyed by address because the rows come in the order they finish. The table and the map must
    // both have the expected size, which rules out an address that appears twice.
    std::map<std::string, std::map<std::string, std::string>> byAddress;
    for (const auto& row : table)
        byAddress[row.at("address")] = row;
    ASSERT_EQ(byAddress.size(), expected.size()) << result.out;
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.address);
        const auto& row = byAddress[e.address];
        EXPECT_EQ(row.at("result"), e.result);
        EXPECT_EQ(row.at("message"), e.message);
        EXPECT_EQ(row.at("verified"), e.verified);
    }
    // One post per unit that was written: .1, .6 (answered 500), .7, .8 and the central .20.
    const std::string posts = ReadFile(site.terminals.postLog);
    EXPECT_EQ(Lines(posts).size(), 4u) << posts;
    // A post carries more than the edited fields: the row for .8 changes only the address, yet its
    // post holds the unit's old name, site-unit.
    for (const char* name : {"S98=hall-1&", "S98=hall-6&", "S98=hall-7&", "S98=site-unit&"})
        EXPECT_NE(posts.find(name), std::string::npos) << name;
    EXPECT_EQ(Lines(ReadFile(site.centrals.postLog)).size(), 1u);
    // The unknown unit was refused for its kind with result 7, so nothing may reach it.
    EXPECT_EQ(ReadFile(site.unknown.postLog), "");

    // A separate read shows that the values are held by the unit and not only reported by plan.
    // VolumeEdit's 40 comes back as B244.
    const ProcessResult read = Velctl({"read", "127.14.2.1"});
    EXPECT_NE(read.out.find("\nS98=hall-1\n"), std::string::npos) << read.out;
    EXPECT_NE(read.out.find("\nB244=40\n"), std::string::npos) << read.out;
}

TEST_F(VelctlSite, PlanDryRunPostsNothing)
{
    START_SITE(site, "127.14.3");
    // The lines end in CR LF here, unlike in the other plans, and must be taken just the same. The
    // last row has no edits at all.
    const std::string plan = WritePlan("dry.csv", "address,DHCPNameEdit,NewIPAddressEdit\r\n"
                                                  "127.14.3.1,hall-1,\r\n"
                                                  "127.14.3.2,,192.168.0.52\r\n"
                                                  "127.14.3.20,,\r\n");
    const ProcessResult result = Velctl({"plan", "--dry-run", "--jobs", "3", plan});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // A dry run has nothing to verify, so each row ends in "-". The move is worded as "would
    // move", and the row without edits is called unchanged.
    EXPECT_EQ(result.out, "address,result,message,verified\r\n"
                          "127.14.3.1,0,,-\r\n"
                          "127.14.3.2,0,would move to 192.168.0.52,-\r\n"
                          "127.14.3.20,0,unchanged,-\r\n");
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
    EXPECT_EQ(ReadFile(site.centrals.postLog), "");
}

// Every row is checked against the unit it reads, as apply checks its edits, before any row
// is written: a value the window would show red refuses the whole plan, naming each cell.
TEST_F(VelctlSite, PlanWithRedValuesWritesNothing)
{
    START_SITE(site, "127.14.6");
    const std::string plan =
        WritePlan("red.csv", "address,NewGWEdit,NewMaskEdit,NewIPAddressEdit,DHCPNameEdit\n"
                             "127.14.6.8,,,,fine-name\n"
                             "127.14.6.1,10.9.9.9,,,\n"
                             "127.14.6.2,,255.0.255.0,,\n"
                             "127.14.6.7,,,192.168.7.50,\n"
                             "127.14.6.6,,,999.1.1.1,\n"
                             "127.14.6.21,,,,Зал\n");
    const ProcessResult result = Velctl({"plan", plan});
    EXPECT_EQ(result.exitCode, 64) << result.err;
    EXPECT_EQ(result.out, "");
    for (const char* refusal :
         {"red.csv line 3, column NewGWEdit: the gateway is not an address in the unit's subnet\n",
          "red.csv line 4, column NewMaskEdit: not a valid subnet mask\n",
          "red.csv line 5, column NewGWEdit: the gateway is not an address in the unit's subnet\n",
          "red.csv line 6, column NewIPAddressEdit: not a valid unit address\n",
          "the plan was refused; nothing was written\n"})
        EXPECT_NE(result.err.find(refusal), std::string::npos) << refusal << "\n" << result.err;
    // The central unit's name is no edit of its kind: the row would be refused as such
    // (result 7) only once the plan passes.
    EXPECT_EQ(result.err.find("line 7"), std::string::npos) << result.err;
    // The sound row for .8 comes first in the file, so an empty log shows that rows are not
    // written as they pass but only once all have.
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
    EXPECT_EQ(ReadFile(site.centrals.postLog), "");
}

TEST_F(VelctlSite, PlanIsCheckedWholeBeforeAnyUnitIsContacted)
{
    START_SITE(site, "127.14.4");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"address,DHCPNameEdit\n127.14.4.1,hall-1\n127.14.4.2,hall-2\n127.14.4.1,x\n",
         "line 4, column address"},
        {"address,DHCPNameEdit,Volume\n127.14.4.1,hall-1,3\n", "unknown column \"Volume\""},
        {"address,StreamTypeEdit\n127.14.4.1,1\n\n127.14.4.2,7\n", "line 4, column StreamTypeEdit"},
        {"address,VolumeEdit\n127.14.4.1,40\n127.14.4.256,40\n", "line 3, column address"},
        {"address,mac,VolumeEdit\n127.14.4.1,00:11,40\n", "line 2, column mac"},
        // A volume is judged against what the unit shows, but still before any write.
        {"address,VolumeEdit\n127.14.4.1,40\n127.14.4.2,140\n", "line 3, column VolumeEdit"},
    };
    for (const auto& [text, where] : cases) {
        SCOPED_TRACE(text);
        const ProcessResult result = Velctl({"plan", WritePlan("bad.csv", text)});
        EXPECT_EQ(result.exitCode, 64);
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(where), std::string::npos) << result.err;
    }
    // Read once after all the cases, because each of these plans but the first few characters of
    // its error has the same duty: a good row next to a bad one must not be posted.
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");
}

TEST_F(VelctlSite, RestoreWritesTheBackupsValuesOntoAUnitOfTheSameKind)
{
    // A backup holds the read-out as printed; bytes like CR LF would need its escapes.
    START_SITE(site, "127.14.5", false);
    const ProcessResult backup = Velctl({"read", "127.14.5.1"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    // The unit that is backed up differs from the one that takes the backup.
    std::string text = backup.out;
    const auto at = text.find("S98=site-unit\n");
    ASSERT_NE(at, std::string::npos);
    // 14 is the length of "S98=site-unit" with its line feed, so exactly that line is exchanged.
    text.replace(at, 14, "S98=old-unit\n");
    const std::string file = WritePlan("backup.txt", text);

    const ProcessResult restore =
        Velctl({"apply", "127.14.5.2", "--from", file, "NewIPAddressEdit=192.168.0.60"});
    EXPECT_EQ(restore.exitCode, 0) << restore.err;
    const std::string posts = ReadFile(site.terminals.postLog);
    ASSERT_EQ(Lines(posts).size(), 1u) << posts;
    EXPECT_NE(posts.find("&B0=192&B1=168&B2=0&B3=60&"), std::string::npos) << posts;
    // Only the S98 line of the file was changed, yet the new name has to go out in S444 as well.
    EXPECT_NE(posts.find("&S98=old-unit&S444=old-unit&"), std::string::npos) << posts;
    EXPECT_NE(restore.out.find("\nS98=old-unit\n"), std::string::npos) << restore.out;

    // The file says VELTN and .20 is a central unit. The error must name the file's kind, and the
    // unit must get no post.
    const ProcessResult otherKind = Velctl({"apply", "127.14.5.20", "--from", file});
    EXPECT_EQ(otherKind.exitCode, 7);
    EXPECT_EQ(otherKind.out, "");
    EXPECT_NE(otherKind.err.find("VELTN"), std::string::npos) << otherKind.err;
    EXPECT_EQ(ReadFile(site.centrals.postLog), "");

    // The search starts at the line feed before B244, and the + 1 steps over it to the line's
    // first letter. The second substr goes on after that line's own line feed, so the line
    // disappears without leaving a blank one.
    const auto volume = text.find("\nB244=") + 1;
    const std::string withoutVolume =
        text.substr(0, volume) + text.substr(text.find('\n', volume) + 1);
    // A setting too few, a line too many, a line without '=' and a file with the kind alone: a
    // backup must be complete and well formed or it is refused as a whole.
    for (const std::string& broken : {withoutVolume, text + "W283=65480\n", text + "no separator\n",
                                      std::string("VELTYPE=VELTN\n")}) {
        const ProcessResult refused =
            Velctl({"apply", "127.14.5.2", "--from", WritePlan("broken.txt", broken)});
        EXPECT_EQ(refused.exitCode, 64) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    // A backup that an editor left with a blank or a letter in an octet would restore the
    // unit to automatic addressing: refused, naming the line and the setting.
    const auto replaced = [&text](const std::string& line, const std::string& by) {
        // Works on a copy, so each bad backup differs from the good one in a single line. The line
        // feeds at both ends of the pattern keep it from matching part of another line.
        std::string changed = text;
        changed.replace(changed.find(line), line.size(), by);
        return changed;
    };
    const struct {
        std::string backup;
        std::string error;
    } badValues[] = {
        {replaced("\nB0=192\n", "\nB0=192 \n"), "line 3: B0 holds \"192 \""},
        {replaced("\nB1=168\n", "\nB1=l68\n"), "line 4: B1 holds \"l68\""},
        {replaced("\nB3=50\n", "\nB3=300\n"), "line 6: B3 holds \"300\""},
    };
    for (const auto& bad : badValues) {
        const ProcessResult refused =
            Velctl({"apply", "127.14.5.2", "--from", WritePlan("bad-value.txt", bad.backup)});
        EXPECT_EQ(refused.exitCode, 64) << refused.err;
        EXPECT_NE(refused.err.find(bad.error), std::string::npos) << refused.err;
        EXPECT_EQ(refused.out, "");
    }
    const ProcessResult folder = Velctl({"apply", "127.14.5.2", "--from", s_dir.string()});
    EXPECT_EQ(folder.exitCode, 64);
    EXPECT_NE(folder.err.find("it is a directory"), std::string::npos) << folder.err;
    // Still the one post of the successful restore: none of the refused files reached the unit.
    EXPECT_EQ(Lines(ReadFile(site.terminals.postLog)).size(), 1u);
}

// No unit is moved onto an address in use: another row's unit (also one that moves away in the
// same plan), a unit outside the plan that answers, or a backup's address that is taken.
TEST_F(VelctlSite, NoUnitIsMovedOntoAnAddressInUse)
{
    START_SITE(site, "127.14.6", false);
    // The first case swaps two units, which the plan alone gives away, so it is a plan error with
    // 64. In the others the wanted address answers although the plan has no row for it, which is
    // 9. The gateway moves along in each row so that the subnet check passes and the address check
    // is what refuses.
    const struct {
        std::string rows;
        int exit;
        std::string error;
    } cases[] = {
        {"127.14.6.1,127.14.6.2,127.14.6.254\n127.14.6.2,127.14.6.1,127.14.6.254\n", 64,
         "127.14.6.2 is the address of the unit on line 3, which moves away in the same plan; "
         "move one unit to a free address first"},
        {"127.14.6.1,127.14.6.7,127.14.6.254\n", 9, "127.14.6.7 is in use (answers on port 65480)"},
        {"127.14.6.1,127.14.6.99,127.14.6.254\n", 9,
         "127.14.6.99 is in use (answers on port 65480)"},
    };
    for (const auto& c : cases) {
        const std::string plan =
            WritePlan("moves.csv", "address,NewIPAddressEdit,NewGWEdit\n" + c.rows);
        // A dry run must refuse with the same code and text, or it would promise a plan that then
        // fails.
        for (const bool dryRun : {false, true}) {
            const ProcessResult result =
                dryRun ? Velctl({"plan", "--dry-run", plan}) : Velctl({"plan", plan});
            EXPECT_EQ(result.exitCode, c.exit) << c.rows << result.err;
            EXPECT_NE(result.err.find(c.error), std::string::npos) << result.err;
            EXPECT_EQ(result.out, "") << result.out;
        }
    }
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");

    // A backup's own address, taken by the unit it was read from, is not written onto the
    // replacement.
    const ProcessResult backup = Velctl({"read", "127.14.6.1"});
    ASSERT_EQ(backup.exitCode, 0) << backup.err;
    std::string text = backup.out;
    for (const auto& [from, to] : {std::pair{"\nB0=192\n", "\nB0=127\n"},
                                   {"\nB1=168\n", "\nB1=14\n"},
                                   {"\nB2=0\n", "\nB2=6\n"},
                                   {"\nB3=50\n", "\nB3=1\n"},
                                   {"\nB4=192\n", "\nB4=0\n"},
                                   {"\nB5=168\n", "\nB5=0\n"},
                                   {"\nB7=1\n", "\nB7=0\n"}})
        text.replace(text.find(from), std::string(from).size(), to);
    const std::string file = WritePlan("taken.txt", text);
    const ProcessResult restore = Velctl({"apply", "127.14.6.2", "--from", file});
    EXPECT_EQ(restore.exitCode, 9) << restore.err;
    EXPECT_NE(restore.err.find("127.14.6.1 is in use (answers on port 65480)"), std::string::npos)
        << restore.err;
    EXPECT_EQ(ReadFile(site.terminals.postLog), "");

    // The same file and target as before, so the option alone makes the difference, and the taken
    // address goes out in the post.
    const ProcessResult forced =
        Velctl({"apply", "127.14.6.2", "--from", file, "--allow-address-in-use"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_NE(ReadFile(site.terminals.postLog).find("&B0=127&B1=14&B2=6&B3=1&"), std::string::npos);
}

TEST_F(VelctlSite, InterruptLetsTheRowsUnderWayFinishAndStartsNoOther)
{
    // The first row is quick; every later one waits on a slow unit for seconds, so the
    // interrupt sent at the first post comes before the second write could start.
    std::vector<std::string> addresses;
    std::vector<std::string> faults;
    std::string plan = "address,DHCPNameEdit\n";
    for (int host = 1; host <= 6; ++host) {
        const std::string address = "127.14.12." + std::to_string(host);
        addresses.push_back(address);
        // Unit .1 has no fault, so its write and read-back end soon and its row can be demanded as
        // done.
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
            // The log's path is copied into the thread, which therefore holds no reference to the
            // test's own variables.
            interrupter = std::jthread([pid, log = units.postLog] {
                const auto deadline = std::chrono::steady_clock::now() + 30s;
                while (ReadFile(log).empty() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(2ms);
                // Also reached when the deadline passes without a post, so that velctl is always
                // told to stop.
                kill(pid, SIGINT);
            });
        });
    interrupter.join();
    EXPECT_EQ(result.exitCode, 130) << result.err;
    const Table table = ReadCsv(result.out);
    ASSERT_EQ(table.size(), 6u) << result.out;
    // Each row is either written and verified or never started. A failed or half-done row fits
    // neither and breaks an assertion.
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
    // One more row than the first may have begun between the post and the signal, so of the six
    // rows at least 4 and not 5 must be unstarted.
    EXPECT_GE(notStarted, 4u);
    // Every reported write reached its unit once, and nothing else was posted.
    const std::vector<std::string> posts = Lines(ReadFile(units.postLog));
    // With one job the posts follow the plan's order, so post 0 names row-1, post 1 row-2 and so
    // on. The '&' after the number marks its end.
    EXPECT_EQ(posts.size(), written);
    for (std::size_t i = 0; i < posts.size(); ++i)
        EXPECT_NE(posts[i].find("S98=row-" + std::to_string(i + 1) + "&"), std::string::npos);
}

} // namespace
} // namespace vel::test
