/*
 * Checks the list of name=value lines that BuildApplyList makes from a unit kind, the window's
 * fields and the device password. Three tests compare a whole list with a fixture file, which pins
 * the order and number of lines; the others start from the same two example windows, change a few
 * fields and look at selected lines. Two tests pick the address lines by position, so they depend
 * on that order. The last test checks CarriesDevicePassword against single names and against the
 * lists really built.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/address_rules.h"
#include "core/apply_list.h"
#include "support/fixtures.h"

namespace vel::core {
namespace {

// The = inside makes SplitLine prove that it cuts at the first one, and the odd text equals no
// other value in the examples, so the last test can recognise password lines by value.
const std::string kPassword = "pw&=%_~1";

// Has to agree with apply_terminal.list, so a change here needs the same change there. The blank
// newDNS covers an empty address that becomes four zero octets.
WindowFields TerminalExample()
{
    WindowFields f;
    f.terminal.isIpAddressStatic = true;
    f.terminal.newIPAddress = "192.168.0.50";
    f.terminal.newMask = "255.255.255.0";
    f.terminal.newGW = "192.168.0.1";
    f.terminal.newDNS = "";
    f.terminal.dhcpName = "unit1";
    f.terminal.snmpLocation = "hall";
    f.terminal.volume = "75";
    f.terminal.streamType = kStreamTypeMulticast;
    f.terminal.streamIPAddr = "239.1.2.3";
    return f;
}

WindowFields CentralExample()
{
    WindowFields f;
    f.central.newIPAddressGL = "10.0.0.20";
    f.central.newMaskGL = "255.0.0.0";
    f.central.newGWGL = "";
    f.central.streamConnType = kConnTypeMulticast;
    f.central.streamIPAddrGL = "239.0.0.7";
    // An index into the bit-rate choices, not a rate. The table test further down covers 0, 1 and
    // 3 to 6, which leaves 2 to apply_central.list.
    f.central.streamBitrate = 2;
    return f;
}

std::vector<std::string> Lines(TVelType kind, const WindowFields& fields)
{
    return BuildApplyList(kind, fields, kPassword).Lines();
}

// The lines of the list whose names start with prefix, in order.
std::vector<std::string> LinesOf(const std::vector<std::string>& lines, std::string_view prefix)
{
    std::vector<std::string> found;
    for (const std::string& line : lines) {
        // Callers include the = in the prefix, so S98= cannot match a longer name that begins with
        // S98. No match gives an empty vector, which the tables use to say that a line is not
        // written.
        if (line.starts_with(prefix))
            found.push_back(line);
    }
    return found;
}

TEST(BuildApplyList, TerminalUnitWithStaticAddressing)
{
    const std::vector<std::string> expected = test::FixtureLines("apply_terminal.list");
    EXPECT_EQ(Lines(TVelType::velTN, TerminalExample()), expected);
}

TEST(BuildApplyList, CentralUnit)
{
    const std::vector<std::string> expected = test::FixtureLines("apply_central.list");
    EXPECT_EQ(Lines(TVelType::velGL, CentralExample()), expected);
}

TEST(BuildApplyList, UnknownKindWritesOnlyTheCentralAddresses)
{
    WindowFields f = CentralExample();
    f.central.newGWGL = "10.0.0.1";
    // The terminal box is filled too, so that a line taken from it by mistake would show up as a
    // difference from the fixture.
    f.terminal = TerminalExample().terminal;
    const std::vector<std::string> expected = test::FixtureLines("apply_unknown.list");
    EXPECT_EQ(Lines(TVelType::velUnknown, f), expected);
}

TEST(BuildApplyList, AutomaticAddressingWritesZerosWhateverTheFieldsHold)
{
    WindowFields f = TerminalExample();
    f.terminal.isIpAddressStatic = false;
    f.terminal.newIPAddress = "1.2.3.300"; // not even looked at
    f.terminal.newDNS = "8.8.8.8";
    const std::vector<std::string> lines = Lines(TVelType::velTN, f);
    const std::vector<std::string> zeros = {"B0=0",   "B1=0",   "B2=0",  "B3=0", "N8B0=0", "N8B1=0",
                                            "N8B2=0", "N8B3=0", "B4=0",  "B5=0", "B6=0",   "B7=0",
                                            "B64=0",  "B65=0",  "B66=0", "B67=0"};
    // Three lines come before the address block, so it takes indexes 3 to 18 and S98 follows at
    // 19. A line added ahead of it shifts these numbers and the loop in the next test.
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.begin() + 19), zeros);
    EXPECT_EQ(lines[19], "S98=unit1");
}

TEST(BuildApplyList, AddressFieldsBecomeOctetLines)
{
    // Octets lose their leading zeros, so 001 is written as 1 and 000 as 0. A blank field and the
    // word none both give four zeros instead of an error.
    const struct {
        const char *address, *mask, *gateway, *dns;
        std::vector<std::string> octets; // B0..B3, N8B0..N8B3, B4..B7, B64..B67
    } cases[] = {
        {"",
         "",
         "",
         "",
         {"0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"}},
        {"192.168.001.010",
         "255.255.000.0",
         "none",
         "8.8.4.4",
         {"192", "168", "1", "10", "255", "255", "0", "0", "0", "0", "0", "0", "8", "8", "4", "4"}},
        {"10.1.2.3",
         "255.0.0.0",
         "10.0.0.1",
         "",
         {"10", "1", "2", "3", "255", "0", "0", "0", "10", "0", "0", "1", "0", "0", "0", "0"}},
    };
    for (const auto& c : cases) {
        WindowFields f = TerminalExample();
        f.terminal.newIPAddress = c.address;
        f.terminal.newMask = c.mask;
        f.terminal.newGW = c.gateway;
        f.terminal.newDNS = c.dns;
        const std::vector<std::string> lines = Lines(TVelType::velTN, f);
        std::vector<std::string> values;
        for (std::size_t i = 3; i < 19; ++i)
            values.emplace_back(SplitLine(lines[i]).value);
        EXPECT_EQ(values, c.octets) << c.address;
    }
}

TEST(BuildApplyList, StreamLineFollowsTheStreamType)
{
    const struct {
        int type;
        const char* address;
        // Holds one line or none: an empty vector means that S800 is not written at all, while
        // S800= means that it is written with an empty value.
        std::vector<std::string> line;
    } cases[] = {
        {kStreamTypeUnicast, "239.1.2.3", {"S800=rtp://0.0.0.0:4444"}},
        {kStreamTypeUnicast, "rubbish", {"S800=rtp://0.0.0.0:4444"}},
        {kStreamTypeMulticast, "239.1.2.3:5004", {"S800=rtp://239.1.2.3:5004"}},
        {kStreamTypeMulticast, "x 10.0.0.1:80 y", {"S800=rtp://10.0.0.1:80"}},
        {kStreamTypeMulticast, "300.1.1.1:5", {"S800=rtp://300.1.1.1:5"}},
        {kStreamTypeMulticast, "300.1.1.1", {"S800=300.1.1.1"}},
        {kStreamTypeMulticast, "no address", {"S800=no address"}},
        {kStreamTypeMulticast, "", {"S800="}},
        {kStreamTypeRequest, "10.0.0.5", {"S800=brtp://10.0.0.5:4444"}},
        {kStreamTypeRequest, "10.0.0.5:04444", {"S800=brtp://10.0.0.5:04444"}},
        {kStreamTypeRequest, "", {"S800="}},
        {kStreamTypeHttp, "http://10.0.0.1:8000/a", {"S800=http://10.0.0.1:8000/a"}},
        {kStreamTypeHttp, "10.0.0.1", {"S800=10.0.0.1"}},
        {kNoSelection, "239.1.2.3", {}},
    };
    for (const auto& c : cases) {
        WindowFields f = TerminalExample();
        f.terminal.streamType = c.type;
        f.terminal.streamIPAddr = c.address;
        EXPECT_EQ(LinesOf(Lines(TVelType::velTN, f), "S800="), c.line)
            << c.type << " " << c.address;
    }
}

TEST(BuildApplyList, ConnectionTypeAndBitRateOfTheCentralUnit)
{
    // The codes in B505 do not rise evenly, since index 3 gives 20, 4 gives 24 and 5 gives 32, so
    // one fixed step cannot produce them. A missing connection type drops the three slot lines but
    // leaves the bit rate, and a missing bit rate drops just B505.
    const struct {
        int connType;
        int bitrate;
        std::vector<std::string> slot2;
        std::vector<std::string> bitrateLine;
    } cases[] = {
        {kConnTypeRequest, 0, {"B528=3", "S1042=", "W513=0"}, {"B505=8"}},
        {kConnTypeUnicast, 1, {"B528=6", "S1042=239.0.0.7", "W513=4444"}, {"B505=12"}},
        {kConnTypeMulticast, 3, {"B528=6", "S1042=239.0.0.7", "W513=4444"}, {"B505=20"}},
        {kConnTypeUnicast, 4, {"B528=6", "S1042=239.0.0.7", "W513=4444"}, {"B505=24"}},
        {kConnTypeRequest, 5, {"B528=3", "S1042=", "W513=0"}, {"B505=32"}},
        {kNoSelection, 6, {}, {"B505=40"}},
        {kConnTypeRequest, kNoSelection, {"B528=3", "S1042=", "W513=0"}, {}},
    };
    for (const auto& c : cases) {
        WindowFields f = CentralExample();
        f.central.streamConnType = c.connType;
        f.central.streamBitrate = c.bitrate;
        const std::vector<std::string> lines = Lines(TVelType::velGL, f);
        std::vector<std::string> slot2 = LinesOf(lines, "B528=");
        for (const std::string& line : LinesOf(lines, "S1042="))
            slot2.push_back(line);
        for (const std::string& line : LinesOf(lines, "W513="))
            slot2.push_back(line);
        EXPECT_EQ(slot2, c.slot2) << c.connType;
        EXPECT_EQ(LinesOf(lines, "B505="), c.bitrateLine) << c.bitrate;
        EXPECT_EQ(LinesOf(lines, "B527="), std::vector<std::string>{"B527=7"});
    }
}

TEST(BuildApplyList, FieldsAreWrittenByteForByte)
{
    WindowFields f = TerminalExample();
    f.terminal.dhcpName = "\xc7\xe0\xeb"; // not UTF-8
    // The value may hold a = itself; it is neither escaped nor cut there.
    f.terminal.snmpLocation = "a=b";
    f.terminal.volume = "";
    const std::vector<std::string> lines = Lines(TVelType::velTN, f);
    EXPECT_EQ(LinesOf(lines, "S98="), std::vector<std::string>{"S98=\xc7\xe0\xeb"});
    EXPECT_EQ(LinesOf(lines, "S444="), std::vector<std::string>{"S444=\xc7\xe0\xeb"});
    EXPECT_EQ(LinesOf(lines, "S462="), std::vector<std::string>{"S462=a=b"});
    EXPECT_EQ(LinesOf(lines, "B244="), std::vector<std::string>{"B244="});
}

TEST(BuildApplyList, MalformedAddressStopsTheBuild)
{
    const struct {
        TVelType kind;
        void (*edit)(WindowFields&);
    } cases[] = {
        {TVelType::velTN, [](WindowFields& f) { f.terminal.newIPAddress = "192.168.0.300"; }},
        {TVelType::velTN, [](WindowFields& f) { f.terminal.newMask = "255.255.255.0x"; }},
        {TVelType::velTN, [](WindowFields& f) { f.terminal.newGW = " 192.168.0.1"; }},
        {TVelType::velTN, [](WindowFields& f) { f.terminal.newDNS = "8.8.8.8.8"; }},
        {TVelType::velGL, [](WindowFields& f) { f.central.newIPAddressGL = "10.0.0.1234"; }},
        {TVelType::velUnknown, [](WindowFields& f) { f.central.newGWGL = "10.0.0.1/8"; }},
    };
    for (const auto& c : cases) {
        // The unknown kind takes its addresses from the central box, so that example is the one to
        // damage.
        WindowFields f = c.kind == TVelType::velTN ? TerminalExample() : CentralExample();
        c.edit(f);
        EXPECT_THROW((void)BuildApplyList(c.kind, f, kPassword), AddressError);
    }
}

TEST(CarriesDevicePassword, NamesThePasswordLines)
{
    // The whole name counts, and its case: S1220 is refused although it begins with S122, and p1
    // although P1 is accepted.
    for (const char* name : {"a", "P1", "S122", "S130", "S138", "S146"})
        EXPECT_TRUE(CarriesDevicePassword(name)) << name;
    for (const char* name : {"L", "A", "p1", "S98", "B277b7", "W283", "", "S1220"})
        EXPECT_FALSE(CarriesDevicePassword(name)) << name;

    for (const TVelType kind : {TVelType::velTN, TVelType::velGL, TVelType::velUnknown}) {
        const WindowFields fields = kind == TVelType::velTN ? TerminalExample() : CentralExample();
        for (const std::string& line : Lines(kind, fields)) {
            const NameValue nv = SplitLine(line);
            // Works both ways: a password under an unlisted name fails, and so does a listed name
            // with another value.
            EXPECT_EQ(CarriesDevicePassword(nv.name), nv.value == kPassword) << line;
        }
    }
}

} // namespace
} // namespace vel::core
