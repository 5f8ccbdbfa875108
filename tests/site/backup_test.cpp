#include <exception>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

#include <gtest/gtest.h>

#include "core/parameter_catalogue.h"
#include "core/read_out_settings.h"
#include "core/vel_type.h"
#include "site/backup.h"
#include "site/edited_list.h"
#include "support/fixtures.h"

namespace vel::site {
namespace {

// A value of the form a read-out gives for the setting: a number, a text or the kind.
std::string SampleValue(std::string_view name)
{
    if (name == core::catalogue::kVelType)
        return "VELTN";
    if (name.starts_with('S'))
        return "v" + std::string(name);
    if (name == "B277b7")
        return "1";
    return std::to_string(name.size() * 7);
}

// A backup as velctl read prints it, with one line replaced or dropped.
std::string Backup(std::string_view changedName = {}, std::string_view changedLine = {})
{
    std::string text;
    for (const core::catalogue::ReadEntry& entry : core::catalogue::kReadOrder) {
        if (entry.name == changedName) {
            if (!changedLine.empty())
                text += std::string(changedLine) + "\n";
            continue;
        }
        text += std::string(entry.name) + "=" + SampleValue(entry.name) + "\n";
    }
    return text;
}

TEST(ParseBackup, TakesTheReadOutsLines)
{
    const BackupParse parsed = ParseBackup(Backup("S98", "S98=a\\x0d\\x0ab\\x5cc=d"));
    ASSERT_EQ(parsed.error, "");
    ASSERT_EQ(parsed.settings.Size(), core::catalogue::kReadOrder.size());
    EXPECT_EQ(parsed.settings.Lines().front(), "VELTYPE=VELTN");
    EXPECT_EQ(parsed.settings.Value("S98"), "a\r\nb\\c=d");
    EXPECT_EQ(parsed.settings.Value("B244"), "28");
    // What velctl read prints is a backup that gives the same settings back.
    EXPECT_EQ(ParseBackup(BackupText(parsed.settings)).settings.Lines(), parsed.settings.Lines());
}

TEST(ParseBackup, TakesCrLfLinesAndAnyOrder)
{
    std::string text = Backup();
    std::string crlf;
    for (const char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const BackupParse parsed = ParseBackup("S462=x\r\n" + crlf.substr(0, crlf.find("S462=")) +
                                           crlf.substr(crlf.find("S462=") + 12));
    ASSERT_EQ(parsed.error, "");
    EXPECT_EQ(parsed.settings.Value("S462"), "x");
    EXPECT_EQ(parsed.settings.Lines().back(), "S462=x");
}

// A read-out passes every setting through as the unit serves it: what the window does not read
// as a number goes back exactly so.
TEST(ParseBackup, TakesBackWhatAReadOutPassesThrough)
{
    for (const auto& [name, line] : std::vector<std::pair<std::string, std::string>>{
             {"B469", "B469=12abc"},
             {"B277b7", "B277b7=2"},
             {"B527", "B527=a b"},
             {"W515", "W515=99999"},
             {"B244", "B244="},
         }) {
        const BackupParse parsed = ParseBackup(Backup(name, line));
        EXPECT_EQ(parsed.error, "") << line;
        EXPECT_EQ(name + "=" + parsed.settings.Value(name), line);
    }
}

TEST(ParseBackup, RefusesWhatIsNoSettingsList)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {Backup("B244"), "\"B244\" is missing"},
        {Backup() + "W283=65480\n", "unknown name \"W283\""},
        {Backup() + "B244=1\n", "\"B244\" appears twice"},
        {Backup("B244", "B244"), "no \"=\""},
        {Backup("B244", "b244=75"), "unknown name \"b244\""},
        {Backup("S98", "S98=a\\b"), "escape"},
        {Backup("S98", "S98=a\\x4"), "escape"},
        {Backup() + "\n", "no \"=\""},
        {"", "\"VELTYPE\" is missing"},
        // Values no read-out gives: the fill would take such an octet as zero.
        {Backup("B0", "B0=192 "), "line 3: B0 holds \"192 \", which no unit gives"},
        {Backup("B3", "B3=1a"), "B3 holds \"1a\""},
        {Backup("N8B0", "N8B0=-1"), "N8B0 holds \"-1\""},
        {Backup("W511", "W511=4444\\x0d"), "W511 holds \"4444\\x0d\""},
        {Backup("B505", "B505=1 6"), "B505 holds \"1 6\""},
        {Backup("VELTYPE", "VELTYPE=velgl"), "VELTYPE holds \"velgl\""},
        {Backup("B3", "B3=300"),
         "B3 holds \"300\", which no unit gives: a whole number from 0 to 255"},
        {Backup("W511", "W511=65536"), "W511 holds \"65536\""},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(why);
        const BackupParse parsed = ParseBackup(text);
        EXPECT_NE(parsed.error.find(why), std::string::npos) << parsed.error;
        EXPECT_TRUE(parsed.settings.Empty());
    }
}

// What a live apply without edits writes for the settings; empty when it writes nothing.
std::optional<std::vector<std::string>> LiveApplyList(const core::SettingsList& settings)
{
    const EditedList edited =
        BuildEditedList(settings, core::GetVelType(settings), {}, {}, "secret12");
    if (edited.failure != EditFailure::None)
        return std::nullopt;
    return edited.applyList.Lines();
}

// Every settings list a read-out gives goes back as it came: read, saved as a backup, read back
// and applied, it writes what a live apply of the unit writes.
void ExpectBackupRoundTrip(const core::SettingsList& settings, const std::string& what)
{
    const std::optional<std::vector<std::string>> live = LiveApplyList(settings);
    if (!live)
        return; // the live apply writes nothing either
    const BackupParse parsed = ParseBackup(BackupText(settings));
    ASSERT_EQ(parsed.error, "") << what;
    EXPECT_EQ(LiveApplyList(parsed.settings), live) << what;
}

std::vector<std::string> Pages()
{
    std::vector<std::string> pages;
    for (const char* folder : {VEL_FIXTURES_DIR, VEL_FUZZ_PAGES_DIR}) {
        for (const auto& file : std::filesystem::directory_iterator(folder)) {
            std::ifstream in(file.path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            pages.push_back(bytes.str());
        }
    }
    return pages;
}

TEST(BackupRoundTrip, EveryReadOutOfTheTestPagesWritesAsTheLiveApplyDoes)
{
    int accepted = 0;
    for (const std::string& page : Pages()) {
        for (const char* status : {"Firmware ID 6", "Firmware ID 43", "no kind"}) {
            core::SettingsList settings;
            try {
                settings = core::ReadOutSettings(page, status);
            } catch (const std::exception&) {
                continue; // the read-out refuses the page
            }
            accepted += LiveApplyList(settings) ? 1 : 0;
            ExpectBackupRoundTrip(settings, page.substr(0, 80) + " / " + status);
        }
    }
    // The unit pages among them are applied, so the property is not held by refusals alone.
    EXPECT_GE(accepted, 2);
}

// Any value a page may hold for a setting: only the kind marker and the settings the window
// reads as numbers (address octets, volume, stream ports, the bitrate's index) may refuse it,
// naming the setting; every other value comes back as the live apply writes it.
TEST(BackupRoundTrip, OnlyTheSettingsReadAsNumbersAreHeldToDigits)
{
    const core::SettingsList read =
        core::ReadOutSettings(test::ReadFixture("terminal_uiadvanced.html"), "Firmware ID 6");
    ASSERT_TRUE(LiveApplyList(read));
    const std::set<std::string> strict = {"VELTYPE", "B0",   "B1",  "B2",   "B3",   "N8B0", "N8B1",
                                          "N8B2",    "N8B3", "B4",  "B5",   "B6",   "B7",   "B64",
                                          "B65",     "B66",  "B67", "B244", "B505", "W511", "W513"};
    for (const std::string& line : read.Lines()) {
        const std::string name = line.substr(0, line.find('='));
        for (const char* value : {"12abc", " 7", "\\x01"}) {
            core::SettingsList changed = read;
            changed.SetValue(name, value);
            const BackupParse parsed = ParseBackup(BackupText(changed));
            if (strict.contains(name)) {
                EXPECT_NE(parsed.error.find(name + " holds"), std::string::npos) << parsed.error;
                continue;
            }
            ExpectBackupRoundTrip(changed, name + "=" + value);
        }
    }
}

} // namespace
} // namespace vel::site
