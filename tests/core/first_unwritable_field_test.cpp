/*
 * Checks which field, if any, stops a write and for what reason. Every case starts from the window
 * contents of Valid, in which nothing is wrong for either kind of unit, and ValidWith spoils or
 * changes a few fields in a copy. FirstUnwritableField is then called with the unit kind and the
 * fields, and its answer is compared with the expected pair of field name and problem, or with
 * nullopt when the write may go ahead. Since the starting point is valid, a refusal can come only
 * from the change the case makes.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/write_checks.h"

// Which field keeps "Применить" from writing, and why, kind by kind.
namespace vel::core {
namespace {

// The parts of an EditRefusal that the cases compare. The field is named by its edit control, such
// as NewMaskEdit, so renaming a control in the code under test breaks the cases that name it.
struct Refused {
    std::string field;
    FieldProblem problem;

    // EXPECT_EQ on two optionals needs the contained type to be comparable. Both members must
    // match, so the right field with the wrong problem still fails.
    friend bool operator==(const Refused&, const Refused&) = default;
};

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages.
// The problem is a scoped enumeration, which has no stream output of its own, so it is shown as
// its number.
void PrintTo(const Refused& refused, std::ostream* out)
{
    *out << refused.field << " problem " << static_cast<int>(refused.problem);
}

// One row: the kind of unit, the window contents and the refusal they should lead to. An empty
// expected value means that nothing holds the write up.
struct CheckCase {
    std::string name;
    TVelType kind;
    WindowFields fields;
    std::optional<Refused> expected;
};

// Prints just the name. Without it GoogleTest would fall back to dumping the bytes of the whole
// structure, fields included.
void PrintTo(const CheckCase& c, std::ostream* out)
{
    *out << c.name;
}

// Fills the terminal and the central box at once, so the same contents serve as the valid base for
// both kinds. The terminal's gateway and DNS are left at their defaults, and TerminalValid expects
// those to pass. Anything added here must keep TerminalValid and CentralValid true, or the other
// cases would report the wrong field.
WindowFields Valid()
{
    WindowFields fields;
    TerminalFields& terminal = fields.terminal;
    // The address rules of the terminal apply only while this is true. A case that spoils the
    // address, mask, gateway or DNS relies on it.
    terminal.isIpAddressStatic = true;
    terminal.newIPAddress = "192.168.0.50";
    terminal.newMask = "255.255.255.0";
    terminal.dhcpName = "hall-1";
    // Uses the dot and the comma, which a location may hold and a name may not, so the valid case
    // would fail if the name rule were applied to it.
    terminal.snmpLocation = "floor.2,hall_1";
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

// Works on a fresh copy, so a change in one case cannot reach another. The change is a template
// parameter because the cases pass lambdas, each with a type of its own, that take the fields by
// reference.
template <typename Change> WindowFields ValidWith(Change change)
{
    WindowFields fields = Valid();
    change(fields);
    return fields;
}

class FirstUnwritable : public testing::TestWithParam<CheckCase> {};

TEST_P(FirstUnwritable, NamesTheFirstFieldTheWriteCannotTake)
{
    const CheckCase& c = GetParam();
    const std::optional<EditRefusal> refusal = FirstUnwritableField(c.kind, c.fields);
    // Reduces the answer to the type of the expected value, keeping an empty one empty. Wrapping
    // Refused in an optional gives both branches of the conditional a common type, which a bare
    // Refused and nullopt would not have.
    EXPECT_EQ(refusal ? std::optional(Refused{refusal->field, refusal->problem}) : std::nullopt,
              c.expected);
}

// The lambda at the end turns the case name into the test name. GoogleTest requires those names to
// be unique in the suite and to hold letters, digits and underscores only, so new cases must
// follow that.
INSTANTIATE_TEST_SUITE_P(
    Cases, FirstUnwritable,
    testing::Values(
        CheckCase{"TerminalValid", TVelType::velTN, Valid(), std::nullopt},
        CheckCase{"CentralValid", TVelType::velGL, Valid(), std::nullopt},
        CheckCase{"AddressCutShort", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newIPAddress = "10.0.0"; }),
                  Refused{"NewIPAddressEdit", FieldProblem::NoAddress}},
        CheckCase{"OctetAbove255", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newMask = "255.255.256.0"; }),
                  Refused{"NewMaskEdit", FieldProblem::NoAddress}},
        CheckCase{"AddressBeforeMask", TVelType::velTN, ValidWith([](auto& f) {
                      // Both fields are wrong here, and only the address is reported. This fixes
                      // the order of the checks, which cases with one fault cannot show.
                      f.terminal.newIPAddress = "";
                      f.terminal.newMask = "";
                  }),
                  Refused{"NewIPAddressEdit", FieldProblem::NoAddress}},
        CheckCase{"GatewayWithText", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newGW = "gw 10.0.0.1"; }),
                  Refused{"NewGWEdit", FieldProblem::NoAddress}},
        CheckCase{"DnsCutShort", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newDNS = "8.8.8"; }),
                  Refused{"NewDNSEdit", FieldProblem::NoAddress}},
        // Automatic addressing writes zeros whatever the fields hold.
        CheckCase{"AutomaticIgnoresAddresses", TVelType::velTN, ValidWith([](auto& f) {
                      // The same cut-short address is refused in AddressCutShort. The only
                      // difference is this flag, so the case proves that the flag switches the
                      // check off.
                      f.terminal.isIpAddressStatic = false;
                      f.terminal.newIPAddress = "10.0.0";
                  }),
                  std::nullopt},
        CheckCase{"StreamWithPort", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.streamIPAddr = "239.1.2.3:5004"; }),
                  std::nullopt},
        CheckCase{"StreamRequestCutShort", TVelType::velTN, ValidWith([](auto& f) {
                      // A request needs an address just as multicast does, and 239.1.2 lacks its
                      // fourth octet. That is reported as no address, not as the wrong sort of
                      // stream address.
                      f.terminal.streamType = kStreamTypeRequest;
                      f.terminal.streamIPAddr = "239.1.2";
                  }),
                  Refused{"StreamIPAddrEdit", FieldProblem::NoAddress}},
        // Unicast writes 0.0.0.0 and HTTP a URL: the field is no address then.
        CheckCase{"StreamHttpTakesAUrl", TVelType::velTN, ValidWith([](auto& f) {
                      // The text would fail as an address. It passes because the type is HTTP, so
                      // the type must be looked at before the text.
                      f.terminal.streamType = kStreamTypeHttp;
                      f.terminal.streamIPAddr = "http://radio/stream";
                  }),
                  std::nullopt},
        // A red name or location is never written, whether typed or the unit's own.
        CheckCase{"NameWithBlankAndSign", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.dhcpName = "hall 3!"; }),
                  Refused{"DHCPNameEdit", FieldProblem::NotLatinText}},
        CheckCase{"CyrillicName", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.dhcpName = "Зал"; }),
                  Refused{"DHCPNameEdit", FieldProblem::NotLatinText}},
        CheckCase{"CyrillicLocation", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.snmpLocation = "сцена"; }),
                  Refused{"SNMPLocEdit", FieldProblem::NotLatinText}},
        CheckCase{"CentralWritesNoName", TVelType::velGL,
                  ValidWith([](auto& f) { f.terminal.dhcpName = "Зал"; }), std::nullopt},
        CheckCase{"TerminalIgnoresCentralBox", TVelType::velTN,
                  ValidWith([](auto& f) { f.central.newIPAddressGL = ""; }), std::nullopt},
        CheckCase{"CentralAddressCutShort", TVelType::velGL,
                  ValidWith([](auto& f) { f.central.newIPAddressGL = "10.0.0"; }),
                  Refused{"NewIPAddressGLEdit", FieldProblem::NoAddress}},
        CheckCase{"CentralGatewayMayBeEmpty", TVelType::velGL,
                  ValidWith([](auto& f) { f.central.newGWGL = ""; }), std::nullopt},
        CheckCase{"CentralSlotAddress", TVelType::velGL,
                  ValidWith([](auto& f) { f.central.streamIPAddrGL = "239.0.0"; }),
                  Refused{"StreamIPAddrGLEdit", FieldProblem::NoAddress}},
        CheckCase{"CentralRequestOnlyNeedsNoSlotAddress", TVelType::velGL, ValidWith([](auto& f) {
                      // For this connection type the slot address is not needed, so an empty one
                      // must not hold up the write. CentralSlotAddress shows that with multicast
                      // the same field is checked.
                      f.central.streamConnType = kConnTypeRequest;
                      f.central.streamIPAddrGL = "";
                  }),
                  std::nullopt},
        // An unknown kind writes the central box's addresses but no slot.
        CheckCase{"UnknownKindChecksCentralAddresses", TVelType::velUnknown,
                  ValidWith([](auto& f) { f.central.newMaskGL = "255.0.0"; }),
                  Refused{"NewMaskGLEdit", FieldProblem::NoAddress}},
        // The rules behind the colours, beyond the address form: each named with its problem.
        CheckCase{"BroadcastAddress", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newIPAddress = "255.255.255.255"; }),
                  Refused{"NewIPAddressEdit", FieldProblem::NoAddress}},
        CheckCase{"AddressNoMask", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newMask = "255.255.255.1"; }),
                  Refused{"NewMaskEdit", FieldProblem::NotAMask}},
        CheckCase{"GatewayOutsideSubnet", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newGW = "192.168.1.1"; }),
                  Refused{"NewGWEdit", FieldProblem::GatewayOutsideSubnet}},
        CheckCase{"DnsName", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.newDNS = "dns.local"; }),
                  Refused{"NewDNSEdit", FieldProblem::NoAddress}},
        CheckCase{"MulticastStreamUnicastAddress", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.streamIPAddr = "10.0.0.5:5004"; }),
                  Refused{"StreamIPAddrEdit", FieldProblem::WrongStreamAddress}},
        CheckCase{"StreamPortOutOfRange", TVelType::velTN,
                  ValidWith([](auto& f) { f.terminal.streamIPAddr = "239.1.2.3:70000"; }),
                  Refused{"StreamIPAddrEdit", FieldProblem::WrongStreamAddress}},
        CheckCase{"StreamHttpWithoutUrl", TVelType::velTN, ValidWith([](auto& f) {
                      // The other half of the HTTP rule: the text need not be an address, but it
                      // must still be a URL. A plain word is refused with WrongStreamAddress,
                      // since the address form was never asked for.
                      f.terminal.streamType = kStreamTypeHttp;
                      f.terminal.streamIPAddr = "radio";
                  }),
                  Refused{"StreamIPAddrEdit", FieldProblem::WrongStreamAddress}},
        // Automatic addressing writes none of the four: their rules do not hold it up.
        CheckCase{"AutomaticIgnoresMaskAndGateway", TVelType::velTN, ValidWith([](auto& f) {
                      // Three fields break their rules at once, and each would be refused under
                      // static addressing. Expecting no refusal therefore covers the mask, the
                      // gateway and the DNS in a single case.
                      f.terminal.isIpAddressStatic = false;
                      f.terminal.newMask = "255.255.255.1";
                      f.terminal.newGW = "1.2.3.4";
                      f.terminal.newDNS = "dns.local";
                  }),
                  std::nullopt},
        CheckCase{"CentralMaskNoMask", TVelType::velGL,
                  ValidWith([](auto& f) { f.central.newMaskGL = "255.0.255.0"; }),
                  Refused{"NewMaskGLEdit", FieldProblem::NotAMask}},
        CheckCase{"CentralGatewayOutsideSubnet", TVelType::velGL,
                  ValidWith([](auto& f) { f.central.newGWGL = "11.0.0.1"; }),
                  Refused{"NewGWGLEdit", FieldProblem::GatewayOutsideSubnet}},
        CheckCase{"CentralUnicastSlotMulticastAddress", TVelType::velGL, ValidWith([](auto& f) {
                      f.central.streamConnType = kConnTypeUnicast;
                      f.central.streamIPAddrGL = "239.0.0.7";
                  }),
                  Refused{"StreamIPAddrGLEdit", FieldProblem::WrongStreamAddress}},
        // A terminal unit checks no central field, whatever it holds.
        CheckCase{"TerminalIgnoresCentralGateway", TVelType::velTN,
                  ValidWith([](auto& f) { f.central.newGWGL = "x"; }), std::nullopt},
        CheckCase{"UnknownKindWritesNoSlot", TVelType::velUnknown,
                  ValidWith([](auto& f) { f.central.streamIPAddrGL = "x"; }), std::nullopt}),
    [](const testing::TestParamInfo<CheckCase>& info) { return info.param.name; });

} // namespace
} // namespace vel::core
