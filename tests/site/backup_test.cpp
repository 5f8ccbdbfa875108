#include <gtest/gtest.h>

#include "core/parameter_catalogue.h"
#include "site/backup.h"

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
        {Backup("B277b7", "B277b7=2"), "B277b7 holds \"2\""},
        {Backup("W511", "W511=65536"), "W511 holds \"65536\""},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(why);
        const BackupParse parsed = ParseBackup(text);
        EXPECT_NE(parsed.error.find(why), std::string::npos) << parsed.error;
        EXPECT_TRUE(parsed.settings.Empty());
    }
}

} // namespace
} // namespace vel::site
