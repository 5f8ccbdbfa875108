/*
 * Feeds window contents to FirstUnwritableAddress as a table of rows and compares the field it
 * reports, or std::nullopt when nothing blocks writing, with the expected one. Valid() fills the
 * terminal and the central box with values that pass, and ValidWith() changes a fresh copy so that
 * a row shows just what it breaks. One parameterized test body serves the whole table, so a new
 * case needs only a new row. The rows also pin down which box counts for which kind and when a
 * field is skipped.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/apply_check.h"

// Which address field keeps "Применить" from writing, kind by kind.
namespace vel::MainUnit {
namespace {

// The name doubles as the gtest case name, so it has to be unique and consist of letters and
// digits. An expected value of std::nullopt means that the fields may be written.
struct CheckCase {
    std::string name;
    TVelType kind;
    WindowFields fields;
    std::optional<AddressField> expected;
};

// gtest finds this through argument-dependent lookup, so it has to stay in the namespace of
// CheckCase. It makes failures show the row's name instead of a dump of the struct's bytes.
void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.name;
}

// The terminal's newGW and newDNS stay at their defaults, and TerminalValid expects these to pass.
WindowFields Valid()
{
    WindowFields fields;
    TerminalFields& terminal = fields.terminal;
    // With this off the terminal's addresses would be skipped, and the rows that damage them would
    // report nothing.
    terminal.isIpAddressStatic = true;
    terminal.newIPAddress = "192.168.0.50";
    terminal.newMask = "255.255.255.0";
    terminal.streamType = kStreamTypeMulticast;
    terminal.streamIPAddr = "239.1.2.3";
    CentralFields& central = fields.central;
    central.newIPAddressGL = "10.0.0.20";
    central.newMaskGL = "255.0.0.0";
    central.newGWGL = "10.0.0.1";
    central.streamConnType = kConnTypeMulticast;
    central.streamIPAddrGL = "239.0.0.7";
    return fields;
}

template <typename Change> WindowFields ValidWith(Change change)
{
    WindowFields fields = Valid();
    change(fields);
    return fields;
}

class FirstUnwritable : public testing::TestWithParam<CheckCase> {};

TEST_P(FirstUnwritable, NamesTheFirstFieldWithoutAnAddress)
{
    const CheckCase& c = GetParam();
    EXPECT_EQ(FirstUnwritableAddress(c.kind, c.fields), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstUnwritable,
    testing::Values(
        CheckCase{"TerminalValid", TVelType::velTN, Valid(), std::nullopt},
        CheckCase{"CentralValid", TVelType::velGL, Valid(), std::nullopt},
        CheckCase{"AddressCutShort", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newIPAddress = "10.0.0"; }),
                  AddressField::NewIPAddress},
        CheckCase{"OctetAbove255", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newMask = "255.255.256.0"; }),
                  AddressField::NewMask},
        CheckCase{"AddressBeforeMask", TVelType::velTN, ValidWith([](auto& f) {
                      // Both fields fail here, so the row fixes the order: the address is reported
                      // before the mask. A blank address is refused at this point, although
                      // BuildApplyList would turn it into zeros.
                      f.terminal.newIPAddress = "";
                      f.terminal.newMask = "";
                  }),
                  AddressField::NewIPAddress},
        CheckCase{"GatewayWithText", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newGW = "gw 10.0.0.1"; }),
                  AddressField::NewGW},
        CheckCase{"DnsCutShort", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newDNS = "8.8.8"; }), AddressField::NewDNS},
        // Automatic addressing writes zeros whatever the fields hold.
        CheckCase{"AutomaticIgnoresAddresses", TVelType::velTN, ValidWith([](auto& f) {
                      f.terminal.isIpAddressStatic = false;
                      f.terminal.newIPAddress = "10.0.0";
                  }),
                  std::nullopt},
        CheckCase{"StreamWithPort", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.streamIPAddr = "239.1.2.3:5004"; }),
                  std::nullopt},
        CheckCase{"StreamRequestCutShort", TVelType::velTN, ValidWith([](auto& f) {
                      // Replaces the multicast type from Valid() to show that the request type
                      // needs a whole address as well; 239.1.2 has three octets.
                      f.terminal.streamType = kStreamTypeRequest;
                      f.terminal.streamIPAddr = "239.1.2";
                  }),
                  AddressField::StreamIPAddr},
        // Unicast writes 0.0.0.0 and HTTP a URL: the field is no address then.
        CheckCase{"StreamHttpTakesAUrl", TVelType::velTN, ValidWith([](auto& f) {
                      f.terminal.streamType = kStreamTypeHttp;
                      f.terminal.streamIPAddr = "http://radio/stream";
                  }),
                  std::nullopt},
        CheckCase{"TerminalIgnoresCentralBox", TVelType::velTN,
                  ValidWith([](auto& f) { f.central.newIPAddressGL = ""; }), std::nullopt},
        CheckCase{"CentralAddressCutShort", TVelType::velGL,
                  ValidWith([](auto& f) { f.central.newIPAddressGL = "10.0.0"; }),
                  AddressField::NewIPAddressGL},
        CheckCase{"CentralGatewayMayBeEmpty", TVelType::velGL,
                  ValidWith([](auto& f) { f.central.newGWGL = ""; }), std::nullopt},
        CheckCase{"CentralSlotAddress", TVelType::velGL,
                  ValidWith([](auto& f) { f.central.streamIPAddrGL = "239.0.0"; }),
                  AddressField::StreamIPAddrGL},
        CheckCase{"CentralRequestOnlyNeedsNoSlotAddress", TVelType::velGL, ValidWith([](auto& f) {
                      // For this type BuildApplyList leaves S1042 empty whatever the field holds,
                      // so a blank slot address is accepted.
                      f.central.streamConnType = kConnTypeRequest;
                      f.central.streamIPAddrGL = "";
                  }),
                  std::nullopt},
        // An unknown kind writes the central box's addresses but no slot.
        CheckCase{"UnknownKindChecksCentralAddresses", TVelType::velUnknown,
                  ValidWith([](auto& f) { f.central.newMaskGL = "255.0.0"; }),
                  AddressField::NewMaskGL},
        CheckCase{"UnknownKindWritesNoSlot", TVelType::velUnknown,
                  ValidWith([](auto& f) { f.central.streamIPAddrGL = "x"; }), std::nullopt}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

} // namespace
} // namespace vel::MainUnit
