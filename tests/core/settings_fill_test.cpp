/*
 * Checks how FillFields turns a unit's read list into the texts and choices of the terminal and
 * central boxes, and how TstFileContent writes such a list out. Most tests start from the fixture
 * list, change a few parameters, fill fields that hold old values and compare. FillFields works in
 * a fixed order, which the error tests rely on: the sonicIp flag, terminal addresses, central
 * addresses, connection type, names, bit rate, then volume and stream. A bad value throws at its
 * step and leaves later fields as they were. The list itself changes only when S800 is empty or
 * absent.
 */
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/address_rules.h"
#include "core/integer_text.h"
#include "core/settings_fill.h"
#include "support/fixtures.h"

namespace vel::core {
namespace {

SettingsList List(std::initializer_list<std::string> lines)
{
    return SettingsList(std::vector<std::string>(lines));
}

// A terminal unit's read list as the read-out leaves it.
SettingsList TerminalReadList()
{
    return SettingsList(test::FixtureLines("fill_terminal_read.list"));
}

// Fields as a window shows them before any fill, with a previous unit's texts in them.
WindowFields PreviousFields()
{
    // The values are given by position, so they must follow the member order of the two structs.
    // Texts and indexes all differ from what the fixture list produces, which makes a field that
    // was not filled stand out. The two flags do not differ; tests that care about them set them
    // to false first.
    WindowFields f;
    f.terminal = {true,       true,      "old-ip", "old-mask",      "old-gw",    "old-dns",
                  "old-name", "old-loc", "55",     kStreamTypeHttp, "old-stream"};
    f.central = {"old-ip-gl", "old-mask-gl", "old-gw-gl", kConnTypeMulticast, "old-stream-gl", 6};
    return f;
}

TEST(FillFields, FillsBothBoxesFromATerminalUnit)
{
    SettingsList list = TerminalReadList();
    WindowFields f = PreviousFields();
    FillFields(list, f);

    WindowFields expected;
    expected.terminal = {
        true,    true,   "192.168.0.50", "255.255.255.0",      "192.168.0.1", "8.8.4.4",
        "unit1", "hall", "80",           kStreamTypeMulticast, "239.1.2.3"};
    expected.central = {"192.168.0.50",   "255.255.255.0", "192.168.0.1",
                        kConnTypeUnicast, "10.0.0.9",      2};
    EXPECT_EQ(f, expected);
    // The fixture has a non-empty S800, so the fallback to S700 has nothing to store.
    EXPECT_EQ(list, TerminalReadList()) << "nothing to replace in the read list";
}

TEST(FillFields, WithoutAddressParametersTheTerminalTakesItsAddressAutomatically)
{
    // With only the kind present, every other parameter reads as empty text, and none of them may
    // raise an error.
    SettingsList list = List({"VELTYPE=VELGL"});
    WindowFields f = PreviousFields();
    FillFields(list, f);

    EXPECT_FALSE(f.terminal.isIpAddressStatic);
    EXPECT_EQ(f.terminal.newIPAddress, "");
    EXPECT_EQ(f.terminal.newMask, "");
    EXPECT_EQ(f.terminal.newGW, "");
    EXPECT_EQ(f.terminal.newDNS, "old-dns") << "automatic addressing keeps the DNS text";
    // Four empty parts joined by three dots. The central address and mask show this as it is,
    // while the gateway turns it into empty text.
    EXPECT_EQ(f.central.newIPAddressGL, "...");
    EXPECT_EQ(f.central.newMaskGL, "...");
    EXPECT_EQ(f.central.newGWGL, "");
    EXPECT_EQ(f.central.streamConnType, kConnTypeRequest);
    EXPECT_EQ(f.central.streamIPAddrGL, "");
    EXPECT_EQ(f.central.streamBitrate, 4);
    EXPECT_EQ(f.terminal.volume, "");
    EXPECT_EQ(f.terminal.streamType, kStreamTypeRequest);
    EXPECT_EQ(f.terminal.streamIPAddr, "");
    EXPECT_FALSE(f.terminal.sonicIp);
    // S700 is absent too, so the fallback copies an empty value and still adds the line.
    EXPECT_EQ(list, List({"VELTYPE=VELGL", "S800="})) << "the empty first stream is stored";
}

TEST(FillFields, AddressZeroMeansAutomaticAddressingButTheCentralBoxShowsIt)
{
    SettingsList list = TerminalReadList();
    for (const char* name : {"B0", "B1", "B2", "B3"})
        list.SetValue(name, "0");
    WindowFields f = PreviousFields();
    FillFields(list, f);

    EXPECT_FALSE(f.terminal.isIpAddressStatic);
    EXPECT_EQ(f.terminal.newIPAddress, "");
    EXPECT_EQ(f.terminal.newMask, "");
    EXPECT_EQ(f.terminal.newGW, "");
    EXPECT_EQ(f.terminal.newDNS, "old-dns");
    EXPECT_EQ(f.central.newIPAddressGL, "0.0.0.0");
    EXPECT_EQ(f.central.newMaskGL, "255.255.255.0");
    EXPECT_EQ(f.central.newGWGL, "192.168.0.1");
}

TEST(FillFields, ZeroGatewayAndZeroDnsShowEmptyAbsentDnsShowsDots)
{
    const struct {
        std::vector<std::string> changes; // "name=value", or "-name" to remove the line
        std::string gateway, gatewayGL, dns;
    } cases[] = {
        {{"B4=0", "B5=0", "B6=0", "B7=0"}, "", "", "8.8.4.4"},
        {{"B64=0", "B65=0", "B66=0", "B67=0"}, "192.168.0.1", "192.168.0.1", ""},
        {{"B64=000", "B65=0", "B66=0", "B67=0"}, "192.168.0.1", "192.168.0.1", "000.0.0.0"},
        {{"-B64", "-B65", "-B66", "-B67"}, "192.168.0.1", "192.168.0.1", "..."},
        {{"B4=", "B5=", "B6=", "B7="}, "", "", "8.8.4.4"},
        {{"B4=010", "B5=0", "B6=0", "B7=001"}, "010.0.0.001", "010.0.0.001", "8.8.4.4"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> lines;
        const SettingsList full = TerminalReadList();
        // Removal is done by rebuilding the list without the lines named in a "-name" change, so
        // that the parameter is really absent and not just empty.
        for (const std::string& line : full.Lines()) {
            bool removed = false;
            for (const std::string& change : c.changes)
                removed = removed || change == "-" + std::string(SplitLine(line).name);
            if (!removed)
                lines.push_back(line);
        }
        SettingsList list(lines);
        for (const std::string& change : c.changes) {
            // Second pass, for the "name=value" changes only; a "-name" entry has done its work
            // above and must not be set again.
            if (change[0] != '-')
                list.SetValue(SplitLine(change).name, SplitLine(change).value);
        }
        WindowFields f = PreviousFields();
        FillFields(list, f);
        const std::string label = c.changes.front();
        EXPECT_TRUE(f.terminal.isIpAddressStatic) << label;
        EXPECT_EQ(f.terminal.newGW, c.gateway) << label;
        EXPECT_EQ(f.central.newGWGL, c.gatewayGL) << label;
        EXPECT_EQ(f.terminal.newDNS, c.dns) << label;
    }
}

TEST(FillFields, ConnectionTypeShowsTheFirstSlotThatSends)
{
    const struct {
        const char *b527, *s944, *b528, *s1042;
        int index;
        const char* address;
    } cases[] = {
        {"6", "10.0.0.7", "6", "239.0.0.7", kConnTypeUnicast, "10.0.0.7"},
        {"6", "239.0.0.8", "6", "10.0.0.9", kConnTypeMulticast, "239.0.0.8"},
        {"7", "0.0.0.0", "6", "239.0.0.7", kConnTypeMulticast, "239.0.0.7"},
        {"7", "0.0.0.0", "6", "10.0.0.9", kConnTypeUnicast, "10.0.0.9"},
        {"7", "0.0.0.0", "6", "224.0.0.255", kConnTypeUnicast, "224.0.0.255"},
        {"7", "0.0.0.0", "6", "", kConnTypeUnicast, ""},
        {"06", "239.0.0.8", "3", "", kConnTypeRequest, ""}, // compared as text
        {"", "", "", "", kConnTypeRequest, ""},
        {"7", "0.0.0.0", "3", "239.0.0.7", kConnTypeRequest, ""},
    };
    for (const auto& c : cases) {
        SettingsList list = TerminalReadList();
        list.SetValue("B527", c.b527);
        list.SetValue("S944", c.s944);
        list.SetValue("B528", c.b528);
        list.SetValue("S1042", c.s1042);
        WindowFields f = PreviousFields();
        FillFields(list, f);
        EXPECT_EQ(f.central.streamConnType, c.index) << c.b527 << " " << c.b528;
        EXPECT_EQ(f.central.streamIPAddrGL, c.address) << c.b527 << " " << c.b528;
    }
}

TEST(FillFields, BitRateOutsideTheTableSelectsTheDefault)
{
    // The index is the value's place among 8, 12, 16, 20, 24, 32 and 40; anything else selects 4,
    // the place of 24. Values are compared as numbers, so "016" finds 16 at index 2, unlike the
    // slot mode, which is compared as text. Empty text takes the default and is no error.
    const struct {
        const char* value;
        int index;
    } cases[] = {
        {"8", 0},  {"12", 1}, {"16", 2}, {"20", 3}, {"24", 4}, {"32", 5},
        {"40", 6}, {"0", 4},  {"28", 4}, {"", 4},   {"-8", 4}, {"016", 2},
    };
    for (const auto& c : cases) {
        SettingsList list = TerminalReadList();
        list.SetValue("B505", c.value);
        WindowFields f = PreviousFields();
        FillFields(list, f);
        EXPECT_EQ(f.central.streamBitrate, c.index) << c.value;
    }
    // A missing B505 must act like an empty one.
    SettingsList absent = List({"VELTYPE=VELGL", "B0=10", "B1=0", "B2=0", "B3=20"});
    WindowFields f = PreviousFields();
    FillFields(absent, f);
    EXPECT_EQ(f.central.streamBitrate, 4);
}

TEST(FillFields, StreamSourceDecidesTypeAndAddress)
{
    const struct {
        const char* url;
        int type;
        const char* address;
    } cases[] = {
        {"brtp://10.0.0.5:4444", kStreamTypeRequest, "10.0.0.5"},
        {"brtp://10.0.0.5:5000", kStreamTypeRequest, "10.0.0.5:5000"},
        {"brtp://10.0.0.5:04444", kStreamTypeRequest, "10.0.0.5:04444"},
        {"rtp://239.1.2.3:4444", kStreamTypeMulticast, "239.1.2.3"},
        {"rtp://239.1.2.3:5004", kStreamTypeMulticast, "239.1.2.3:5004"},
        {"rtp://0.0.0.0:5555", kStreamTypeUnicast, ""},
        {"rtp://10.0.0.5:4444", kStreamTypeRequest, ""},
        {"RTP://0.0.0.0:4444", kStreamTypeRequest, ""},
        {"brtp://239.1.2.3:4444", kStreamTypeRequest, ""},
        {"HTTP://10.0.0.1:8000/stream", kStreamTypeHttp, "HTTP://10.0.0.1:8000/stream"},
        {"httpx", kStreamTypeHttp, "httpx"},
        {"rtp://0.0.0.0:5555/", kStreamTypeRequest, ""},
        {"garbage", kStreamTypeRequest, ""},
    };
    for (const auto& c : cases) {
        SettingsList list = TerminalReadList();
        list.SetValue("S800", c.url);
        WindowFields f = PreviousFields();
        FillFields(list, f);
        EXPECT_EQ(f.terminal.streamType, c.type) << c.url;
        EXPECT_EQ(f.terminal.streamIPAddr, c.address) << c.url;
        // A source that is not empty is never rewritten, even when it is not understood.
        EXPECT_EQ(list.Value("S800"), c.url);
    }
}

TEST(FillFields, EmptyStreamSourceTakesTheFirstStreamAndKeepsItInTheList)
{
    // Here S800 is missing, so the copy of S700 is appended as a new line; further down it is
    // present but empty and is replaced where it stands.
    SettingsList absent = List({"VELTYPE=VELTN", "S700=rtp://0.0.0.0:5555"});
    WindowFields f = PreviousFields();
    FillFields(absent, f);
    EXPECT_EQ(f.terminal.streamType, kStreamTypeUnicast);
    EXPECT_EQ(f.terminal.streamIPAddr, "");
    EXPECT_EQ(absent,
              List({"VELTYPE=VELTN", "S700=rtp://0.0.0.0:5555", "S800=rtp://0.0.0.0:5555"}));

    SettingsList empty = TerminalReadList();
    empty.SetValue("S700", "brtp://10.0.0.5:4444");
    empty.SetValue("S800", "");
    FillFields(empty, f);
    EXPECT_EQ(f.terminal.streamType, kStreamTypeRequest);
    EXPECT_EQ(f.terminal.streamIPAddr, "10.0.0.5");
    // Index 15 is the place of S800 in the read order, right after S700.
    EXPECT_EQ(empty.Lines()[15], "S800=brtp://10.0.0.5:4444") << "replaced in its place";
    EXPECT_EQ(empty.Size(), TerminalReadList().Size());
}

TEST(FillFields, TextsAreTakenByteForByte)
{
    SettingsList list = TerminalReadList();
    const std::string cp1251Name = "\xc7\xe0\xeb 1"; // not UTF-8
    list.SetValue("S98", cp1251Name);
    // Volume is passed through without a number check, whereas the same text as a bit rate raises
    // an error.
    list.SetValue("B244", "abc");
    list.SetValue("B277b7", "00");
    WindowFields f = PreviousFields();
    FillFields(list, f);
    EXPECT_EQ(f.terminal.dhcpName, cp1251Name);
    EXPECT_EQ(f.terminal.volume, "abc");
    EXPECT_FALSE(f.terminal.sonicIp) << "only the text 0 ticks the box";
}

// The fields whose rule trims show the trimmed text; the others keep every byte.
TEST(FillFields, TrimsTheFieldsTheWindowTrimsByteForByte)
{
    // shown picks the field to compare. It is a plain function pointer, so the lambdas below must
    // not capture anything.
    struct Case {
        const char* name;
        std::string value;
        std::string (*shown)(const WindowFields&);
        std::string expected;
    };
    const auto name = [](const WindowFields& f) { return f.terminal.dhcpName; };
    const auto location = [](const WindowFields& f) { return f.terminal.snmpLocation; };
    const auto mask = [](const WindowFields& f) { return f.terminal.newMask; };
    const auto centralMask = [](const WindowFields& f) { return f.central.newMaskGL; };
    const auto dns = [](const WindowFields& f) { return f.terminal.newDNS; };
    const auto volume = [](const WindowFields& f) { return f.terminal.volume; };
    // Trimming takes spaces and control characters such as tab, "\r" and "\x01" off the ends. The
    // byte 0xff must stay, although it is negative where char is signed and would then compare as
    // less than a space. The same mask value is trimmed in the terminal box but not in the central
    // one.
    const std::vector<Case> cases = {
        {"S98", " unit 1 ", name, "unit 1"},
        {"S98", "\t\xc7\xe0\xeb\xff \r", name, "\xc7\xe0\xeb\xff"},
        {"S462", " hall ", location, "hall"},
        {"N8B0", " 255", mask, "255.255.255.0"},
        {"N8B0", " 255", centralMask, " 255.255.255.0"},
        {"B64", "\x01 8", dns, "8.8.4.4"},
        {"B244", " 8", volume, " 8"},
    };
    for (const Case& c : cases) {
        SettingsList list = TerminalReadList();
        list.SetValue(c.name, c.value);
        WindowFields f = PreviousFields();
        FillFields(list, f);
        EXPECT_EQ(c.shown(f), c.expected) << c.name << "=" << c.value;
    }
}

// A raised error leaves the fields filled up to the failing step.
TEST(FillFields, BadOwnAddressStopsBeforeAnyAddressField)
{
    SettingsList list = TerminalReadList();
    list.SetValue("B3", "300");
    WindowFields f = PreviousFields();
    // Set to the opposite of what the fill gives, to prove that this flag is written before the
    // address is checked.
    f.terminal.sonicIp = false;
    try {
        FillFields(list, f);
        FAIL() << "no error raised";
    } catch (const AddressError& e) {
        EXPECT_EQ(std::string(e.what()), kAddressErrorMessage);
    }
    WindowFields expected = PreviousFields();
    expected.terminal.sonicIp = true;
    EXPECT_EQ(f, expected);
}

TEST(FillFields, BadGatewayStopsAfterTheTerminalAddressAndMask)
{
    SettingsList list = TerminalReadList();
    list.SetValue("B7", "1x");
    WindowFields f = PreviousFields();
    // Stays false although the address is a static one: the flag is set only once the gateway has
    // passed. The DNS text, in contrast, is already filled by then.
    f.terminal.isIpAddressStatic = false;
    EXPECT_THROW(FillFields(list, f), AddressError);

    WindowFields expected = PreviousFields();
    expected.terminal.isIpAddressStatic = false;
    expected.terminal.newIPAddress = "192.168.0.50";
    expected.terminal.newMask = "255.255.255.0";
    expected.terminal.newDNS = "8.8.4.4";
    EXPECT_EQ(f, expected);
}

TEST(FillFields, BadGatewayWithAutomaticAddressingStopsInTheCentralBox)
{
    SettingsList list = TerminalReadList();
    for (const char* name : {"B0", "B1", "B2", "B3"})
        list.SetValue(name, "0");
    // With automatic addressing the terminal box blanks its gateway without checking it, so 256 is
    // noticed only when the central box is filled, after its address and mask.
    list.SetValue("B4", "256");
    WindowFields f = PreviousFields();
    EXPECT_THROW(FillFields(list, f), AddressError);

    WindowFields expected = PreviousFields();
    expected.terminal.isIpAddressStatic = false;
    expected.terminal.newIPAddress = "";
    expected.terminal.newMask = "";
    expected.terminal.newGW = "";
    expected.central.newIPAddressGL = "0.0.0.0";
    expected.central.newMaskGL = "255.255.255.0";
    EXPECT_EQ(f, expected);
}

TEST(FillFields, BadSlotAddressStopsBeforeTheConnectionType)
{
    SettingsList list = TerminalReadList();
    list.SetValue("B527", "6");
    // A port is not allowed in a slot address. The multicast type checked below is the old value,
    // not one derived from this address.
    list.SetValue("S944", "239.0.0.1:4444");
    WindowFields f = PreviousFields();
    EXPECT_THROW(FillFields(list, f), AddressError);
    EXPECT_EQ(f.central.newGWGL, "192.168.0.1");
    EXPECT_EQ(f.central.streamConnType, kConnTypeMulticast);
    EXPECT_EQ(f.central.streamIPAddrGL, "old-stream-gl");
    EXPECT_EQ(f.terminal.dhcpName, "old-name");
}

TEST(FillFields, NonNumericBitRateStopsAfterTheNames)
{
    SettingsList list = TerminalReadList();
    list.SetValue("B505", "abc");
    // Left empty on purpose: the fallback would fill it from S700, so an untouched value shows
    // that the bit rate is checked before that step.
    list.SetValue("S800", "");
    WindowFields f = PreviousFields();
    try {
        FillFields(list, f);
        FAIL() << "no error raised";
    } catch (const IntegerConversionError& e) {
        EXPECT_EQ(std::string(e.what()), "'abc' is not a valid integer value");
    }
    EXPECT_EQ(f.terminal.dhcpName, "unit1");
    EXPECT_EQ(f.terminal.snmpLocation, "hall");
    EXPECT_EQ(f.central.streamBitrate, 6);
    EXPECT_EQ(f.terminal.volume, "55");
    EXPECT_EQ(f.terminal.streamType, kStreamTypeHttp);
    EXPECT_EQ(f.terminal.streamIPAddr, "old-stream");
    EXPECT_EQ(list.Value("S800"), "") << "the read list is not changed before the error";
}

TEST(TstFileContent, EveryLineEndsWithCrLf)
{
    // The last line gets its line break too, and an empty value keeps its "=". An empty list gives
    // empty content, not a lone line break.
    EXPECT_EQ(TstFileContent(List({"VELTYPE=VELTN", "B0=192", "S900="})),
              "VELTYPE=VELTN\r\nB0=192\r\nS900=\r\n");
    EXPECT_EQ(TstFileContent(SettingsList()), "");
}

} // namespace
} // namespace vel::core
