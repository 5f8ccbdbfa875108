/*
 * Turns the settings read from a unit into the values that both boxes of the window show.
 * FillFields runs its steps in a fixed order on one WindowFields, and the steps look entries up by
 * name in the read list. An address is joined from four octet entries, then tested for zero to
 * tell a fixed address from an automatic one. Both boxes are filled whatever kind of unit the list
 * came from.
 */
#include "core/settings_fill.h"

#include "core/address_rules.h"
#include "core/field_rules.h"
#include "core/integer_text.h"
#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"

namespace vel::core {
namespace {

using catalogue::AddressGroup;

// Matched as text against the joined DNS octets, so the DNS entry is not parsed and cannot raise
// AddressError.
constexpr std::string_view kNoAddress = "0.0.0.0";

std::string JoinedAddress(const SettingsList& list, const AddressGroup& group)
{
    return list.Value(group[0]) + "." + list.Value(group[1]) + "." + list.Value(group[2]) + "." +
           list.Value(group[3]);
}

// A gateway of 0 means none; the field stays empty then.
std::string ShownGateway(const std::string& gateway)
{
    return core::IpToLongWord(gateway) != 0 ? gateway : std::string();
}

void FillAddresses(const SettingsList& list, WindowFields& fields)
{
    const std::string address = JoinedAddress(list, catalogue::kOwnAddress);
    const std::string mask = JoinedAddress(list, catalogue::kMask);
    const std::string gateway = JoinedAddress(list, catalogue::kGateway);
    std::string dns = JoinedAddress(list, catalogue::kDns);
    if (dns == kNoAddress)
        dns.clear();

    TerminalFields& terminal = fields.terminal;
    // Address zero stands for automatic addressing. The test runs before any field is set, so a
    // malformed address leaves the address fields of both boxes as they were.
    if (core::IpToLongWord(address) != 0) {
        terminal.newIPAddress = TrimmedText(address);
        terminal.newMask = TrimmedText(mask);
        terminal.newDNS = TrimmedText(dns);
        terminal.newGW = TrimmedText(ShownGateway(gateway));
        terminal.isIpAddressStatic = true;
    } else {
        // Automatic addressing: the DNS field keeps what it showed.
        terminal.newIPAddress.clear();
        terminal.newMask.clear();
        terminal.newGW.clear();
        terminal.isIpAddressStatic = false;
    }

    CentralFields& central = fields.central;
    central.newIPAddressGL = address;
    central.newMaskGL = mask;
    central.newGWGL = ShownGateway(gateway);
}

void FillConnectionType(const SettingsList& list, CentralFields& central)
{
    // The first slot that sends is the one shown.
    for (const catalogue::BroadcastSlot& slot : {catalogue::kSlot1, catalogue::kSlot2}) {
        if (list.Value(slot.mode) != catalogue::kModeSends)
            continue;
        const std::string address = list.Value(slot.address);
        central.streamConnType =
            core::IsMulticastAddress(address) ? kConnTypeMulticast : kConnTypeUnicast;
        central.streamIPAddrGL = address;
        return;
    }
    // Reached when neither slot sends; clearing removes an address left from an earlier fill.
    central.streamConnType = kConnTypeRequest;
    central.streamIPAddrGL.clear();
}

int BitrateIndex(const std::string& value)
{
    // Tested first because StrToInt raises on text that is no number; a missing entry thus shows
    // the default.
    if (value.empty())
        return catalogue::kDefaultBitrateIndex;
    const int rate = StrToInt(value);
    for (std::size_t i = 0; i < catalogue::kBitrates.size(); ++i) {
        // Rates are compared as numbers; a catalogue text that does not convert gives an empty
        // optional, which equals no rate.
        if (ToInteger(catalogue::kBitrates[i].value) == rate)
            return static_cast<int>(i);
    }
    return catalogue::kDefaultBitrateIndex;
}

// The unit's own stream port is left out of the shown address.
std::string HostWithPort(const StreamUrl& url)
{
    return url.port == catalogue::kStreamPort ? url.address : url.address + ":" + url.port;
}

void FillStreamType(const std::string& streamUrl, TerminalFields& terminal)
{
    const std::optional<StreamUrl> url = core::ParseStreamUrl(streamUrl);
    // A text that does not parse becomes kStreamUnknown, which has no case below, so the cases
    // that read the URL have one.
    const int type = url ? url->streamType : kStreamUnknown;
    switch (type) {
    case kStreamBrtpHost:
        terminal.streamType = kStreamTypeRequest;
        terminal.streamIPAddr = HostWithPort(*url);
        break;
    case kStreamRtpAny:
        terminal.streamType = kStreamTypeUnicast;
        terminal.streamIPAddr.clear();
        break;
    case kStreamRtpMulticast:
        terminal.streamType = kStreamTypeMulticast;
        terminal.streamIPAddr = HostWithPort(*url);
        break;
    case kStreamHttp:
        terminal.streamType = kStreamTypeHttp;
        terminal.streamIPAddr = url->address;
        break;
    default:
        terminal.streamType = kStreamTypeRequest;
        terminal.streamIPAddr.clear();
        break;
    }
}

} // namespace

std::string TstFileContent(const SettingsList& readList)
{
    return readList.Join("\r\n");
}

void FillFields(SettingsList& readList, WindowFields& fields)
{
    // Only the exact text "0" ticks the box; a missing entry leaves it unticked.
    fields.terminal.sonicIp = readList.Value(catalogue::kSonicIp) == "0";
    FillAddresses(readList, fields);
    FillConnectionType(readList, fields.central);
    fields.terminal.dhcpName = TrimmedText(readList.Value(catalogue::kDhcpName));
    fields.terminal.snmpLocation = TrimmedText(readList.Value(catalogue::kSnmpLocation));
    fields.central.streamBitrate = BitrateIndex(readList.Value(catalogue::kBitrate));
    // Copied as read: a missing entry empties the field rather than keeping its initial "75".
    fields.terminal.volume = readList.Value(catalogue::kVolume);
    if (readList.Value(catalogue::kStream).empty())
        readList.SetValue(catalogue::kStream, readList.Value(catalogue::kFirstStream));
    FillStreamType(readList.Value(catalogue::kStream), fields.terminal);
}

} // namespace vel::core
