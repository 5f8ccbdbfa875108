/*
 * Checks the rules applied before settings are written to a unit. CheckEditedFields takes the
 * unit's kind, the values of all fields and the names of the edited ones, and gives either nothing
 * or a refusal with a field and a reason. Its table starts each case from one acceptable set of
 * values and changes as little as possible. FirstMissingNetworkOctet is checked separately on
 * lists of settings, where it names the first octet that has no value.
 */
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/write_checks.h"

namespace vel::core {
namespace {

// The common starting point: the "unchanged" case shows that it passes, so a refusal in another
// case comes from that case's own edit, kind or list of names. The central half is filled in as
// well, because the velGL cases start from it too.
WindowFields TerminalUnit()
{
    WindowFields fields;
    TerminalFields& t = fields.terminal;
    t.isIpAddressStatic = true;
    t.newIPAddress = "192.168.0.50";
    t.newMask = "255.255.255.0";
    t.newGW = "192.168.0.1";
    t.streamType = kStreamTypeMulticast;
    t.streamIPAddr = "239.1.2.3";
    CentralFields& c = fields.central;
    c.newIPAddressGL = "10.0.0.20";
    c.newMaskGL = "255.0.0.0";
    c.streamConnType = kConnTypeMulticast;
    c.streamIPAddrGL = "239.0.0.7";
    return fields;
}

struct Case {
    const char* what;
    // The kind decides which fields can be written at all. For velUnknown the table expects a
    // central address to pass, but a terminal field and a central stream field to be refused.
    TVelType kind;
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*edit)(WindowFields&);
    // Names passed as edited, independent of what edit really changes. This lets a case hold a bad
    // value that is not listed: the name "hall 3!" passes while just VolumeEdit is named.
    std::vector<std::string> edited;
    std::optional<std::string> refusedField; // nullopt: may be written
};

TEST(CheckEditedFields, RefusesWhatTheWindowShowsRedAndWhatTheKindDoesNotWrite)
{
    using enum TVelType;
    const Case cases[] = {
        {"unchanged", velTN, [](WindowFields&) {}, {}, std::nullopt},
        {"mask 24",
         velTN,
         [](WindowFields& f) { f.terminal.newMask = "24"; },
         {"NewMaskEdit"},
         "NewMaskEdit"},
        {"mask with a hole",
         velTN,
         [](WindowFields& f) { f.terminal.newMask = "255.255.255.1"; },
         {"NewMaskEdit"},
         "NewMaskEdit"},
        {"address with commas",
         velTN,
         [](WindowFields& f) { f.terminal.newIPAddress = "192,168,0,50"; },
         {"NewIPAddressEdit"},
         "NewIPAddressEdit"},
        {"broadcast address",
         velTN,
         [](WindowFields& f) { f.terminal.newIPAddress = "255.255.255.255"; },
         {"NewIPAddressEdit"},
         "NewIPAddressEdit"},
        {"gateway elsewhere",
         velTN,
         [](WindowFields& f) { f.terminal.newGW = "10.0.0.1"; },
         {"NewGWEdit"},
         "NewGWEdit"},
        {"empty gateway",
         velTN,
         [](WindowFields& f) { f.terminal.newGW.clear(); },
         {"NewGWEdit"},
         std::nullopt},
        {"new subnet leaves the gateway behind",
         velTN,
         [](WindowFields& f) { f.terminal.newIPAddress = "192.168.1.50"; },
         {"NewIPAddressEdit"},
         "NewGWEdit"},
        {"DNS by name",
         velTN,
         [](WindowFields& f) { f.terminal.newDNS = "dns.local"; },
         {"NewDNSEdit"},
         "NewDNSEdit"},
        {"DNS address",
         velTN,
         [](WindowFields& f) { f.terminal.newDNS = "8.8.8.8"; },
         {"NewDNSEdit"},
         std::nullopt},
        {"automatic addressing writes no address",
         velTN,
         [](WindowFields& f) {
             // Without static addressing the mask is not written, so "24" passes here although it
             // is listed as edited and is refused in the second case.
             f.terminal.isIpAddressStatic = false;
             f.terminal.newMask = "24";
         },
         {"IsIpAddressStatic", "NewMaskEdit"},
         std::nullopt},
        {"static addressing writes the bad mask",
         velTN,
         [](WindowFields& f) { f.terminal.newMask = "255.0.255.0"; },
         {"IsIpAddressStatic"},
         "NewMaskEdit"},
        {"multicast stream to a unicast host",
         velTN,
         [](WindowFields& f) { f.terminal.streamIPAddr = "192.168.0.9"; },
         {"StreamIPAddrEdit"},
         "StreamIPAddrEdit"},
        {"multicast stream with its port",
         velTN,
         [](WindowFields& f) { f.terminal.streamIPAddr = "239.1.2.3:5004"; },
         {"StreamIPAddrEdit"},
         std::nullopt},
        {"stream port out of range",
         velTN,
         [](WindowFields& f) { f.terminal.streamIPAddr = "239.1.2.3:70000"; },
         {"StreamIPAddrEdit"},
         "StreamIPAddrEdit"},
        {"blank before the stream address",
         velTN,
         [](WindowFields& f) { f.terminal.streamIPAddr = " 239.1.2.3"; },
         {"StreamIPAddrEdit"},
         "StreamIPAddrEdit"},
        {"request stream to a host",
         velTN,
         [](WindowFields& f) {
             f.terminal.streamType = kStreamTypeRequest;
             f.terminal.streamIPAddr = "192.168.0.9";
         },
         {"StreamTypeEdit", "StreamIPAddrEdit"},
         std::nullopt},
        {"HTTP type keeps a multicast address",
         velTN,
         [](WindowFields& f) { f.terminal.streamType = kStreamTypeHttp; },
         {"StreamTypeEdit"},
         "StreamIPAddrEdit"},
        {"unicast stream writes no address",
         velTN,
         [](WindowFields& f) {
             // This type writes no address on a terminal unit, so even text that is no address
             // passes.
             f.terminal.streamType = kStreamTypeUnicast;
             f.terminal.streamIPAddr = "nonsense";
         },
         {"StreamTypeEdit", "StreamIPAddrEdit"},
         std::nullopt},
        {"volume on a central unit",
         velGL,
         [](WindowFields& f) { f.terminal.volume = "50"; },
         {"VolumeEdit"},
         "VolumeEdit"},
        {"name on a central unit",
         velGL,
         [](WindowFields& f) { f.terminal.dhcpName = "x"; },
         {"DHCPNameEdit"},
         "DHCPNameEdit"},
        {"central address on a terminal unit",
         velTN,
         [](WindowFields& f) { f.central.newIPAddressGL = "10.0.0.21"; },
         {"NewIPAddressGLEdit"},
         "NewIPAddressGLEdit"},
        {"terminal field on an unknown kind",
         velUnknown,
         [](WindowFields& f) { f.terminal.streamType = kStreamTypeUnicast; },
         {"StreamTypeEdit"},
         "StreamTypeEdit"},
        {"central stream on an unknown kind",
         velUnknown,
         [](WindowFields& f) { f.central.streamBitrate = 2; },
         {"StreamBitrateGLEdit"},
         "StreamBitrateGLEdit"},
        {"central address on an unknown kind",
         velUnknown,
         [](WindowFields& f) { f.central.newIPAddressGL = "10.0.0.21"; },
         {"NewIPAddressGLEdit"},
         std::nullopt},
        {"central mask",
         velGL,
         [](WindowFields& f) { f.central.newMaskGL = "255.0.0"; },
         {"NewMaskGLEdit"},
         "NewMaskGLEdit"},
        {"central gateway elsewhere",
         velGL,
         [](WindowFields& f) { f.central.newGWGL = "11.0.0.1"; },
         {"NewGWGLEdit"},
         "NewGWGLEdit"},
        {"central unicast stream to a multicast group",
         velGL,
         [](WindowFields& f) { f.central.streamConnType = kConnTypeUnicast; },
         {"StreamConnTypeGLEdit"},
         "StreamIPAddrGLEdit"},
        {"central request writes no address",
         velGL,
         [](WindowFields& f) {
             // Central units differ from terminal ones: here the request type leaves the address
             // out, while the unicast type still has it checked and refuses the group 239.0.0.7.
             f.central.streamConnType = kConnTypeRequest;
             f.central.streamIPAddrGL = "x";
         },
         {"StreamConnTypeGLEdit", "StreamIPAddrGLEdit"},
         std::nullopt},
        {"name with a blank and a sign",
         velTN,
         [](WindowFields& f) { f.terminal.dhcpName = "hall 3!"; },
         {"DHCPNameEdit"},
         "DHCPNameEdit"},
        {"Cyrillic location",
         velTN,
         [](WindowFields& f) { f.terminal.snmpLocation = "\xD0\x97\xD0\xB0\xD0\xBB"; },
         {"SNMPLocEdit"},
         "SNMPLocEdit"},
        {"Latin name and location",
         velTN,
         [](WindowFields& f) {
             // The name passes with "_" and "-", the location with "." and ",", in contrast to the
             // blank, "!" and Cyrillic letters refused above.
             f.terminal.dhcpName = "hall_3-a";
             f.terminal.snmpLocation = "floor.2,hall";
         },
         {"DHCPNameEdit", "SNMPLocEdit"},
         std::nullopt},
        {"a unit's own name, not edited",
         velTN,
         [](WindowFields& f) { f.terminal.dhcpName = "hall 3!"; },
         {"VolumeEdit"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so that no edit carries over into the next one.
        WindowFields fields = TerminalUnit();
        c.edit(fields);
        const auto refusal = CheckEditedFields(c.kind, fields, c.edited);
        // Comparing optionals covers a missing refusal, an unexpected one and one that names the
        // wrong field. The reason is printed only to help with a failure.
        EXPECT_EQ(refusal ? std::optional(refusal->field) : std::nullopt, c.refusedField)
            << c.what << (refusal ? ": " + refusal->reason : "");
    }
}

TEST(CheckEditedFields, NamesTheKindOfAFieldItDoesNotWrite)
{
    // The volume is named as edited but keeps its starting value, so the refusal comes from the
    // kind of unit and not from the value.
    const std::vector<std::string> edited = {"VolumeEdit"};
    const auto refusal = CheckEditedFields(TVelType::velGL, TerminalUnit(), edited);
    ASSERT_TRUE(refusal);
    EXPECT_NE(refusal->reason.find("VELGL"), std::string::npos) << refusal->reason;
}

TEST(FirstMissingNetworkOctet, NamesTheFirstAddressMaskOrGatewayOctetNotFound)
{
    // A complete set: B0 to B3 hold the address, N8B0 to N8B3 the mask and B4 to B7 the gateway.
    // The zeros count as present, and the empty B64 and S98 are not asked for.
    std::vector<std::string> lines = {"VELTYPE=VELTN", "B0=192",   "B1=168",   "B2=0",   "B3=50",
                                      "N8B0=255",      "N8B1=255", "N8B2=255", "N8B3=0", "B4=0",
                                      "B5=0",          "B6=0",     "B7=0",     "B64=",   "S98="};
    EXPECT_EQ(FirstMissingNetworkOctet(SettingsList(lines)), std::nullopt);
    for (const std::string name : {"B0", "B3", "N8B1", "B7"}) {
        std::vector<std::string> cut = lines;
        for (std::string& line : cut) {
            // The line stays in the list with an empty value, so an octet without text counts as
            // missing just like an absent line.
            if (line.starts_with(name + "="))
                line = name + "=";
        }
        EXPECT_EQ(FirstMissingNetworkOctet(SettingsList(cut)), name);
    }
    // With no octet present at all, the first one in the order of checking is named.
    EXPECT_EQ(FirstMissingNetworkOctet(SettingsList({"VELTYPE=VELUNK"})), "B0");
}

} // namespace
} // namespace vel::core
