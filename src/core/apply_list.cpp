/*
 * Turns the window's fields into the ordered "name=value" lines for one unit. BuildApplyList
 * chooses the parts by kind, and the Add... helpers append to the same list, so the order of the
 * calls is the order of the lines. Addresses are spread over four parameters, one per octet, while
 * stream targets stay whole texts. Out-of-range selections add no line of their own. A malformed
 * address raises AddressError out of BuildApplyList, and the partly built list is discarded.
 */
#include "core/apply_list.h"

#include <algorithm>
#include <string>

#include "core/address_rules.h"
#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"

namespace vel::core {
namespace {

using catalogue::AddressGroup;

constexpr std::string_view kZero = "0";
constexpr std::string_view kSchemeRtp = "rtp";
constexpr std::string_view kSchemeBrtp = "brtp";
constexpr std::string_view kAnyAddress = "0.0.0.0";

// An empty value still adds a line, "name=", which is how a parameter is sent as empty.
void AddLine(SettingsList& list, std::string_view name, std::string_view value)
{
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append("=").append(value);
    list.Append(std::move(line));
}

void AddOctets(SettingsList& list, const AddressGroup& group, std::string_view address)
{
    // The address is split before the first line is added, so a malformed one raises without
    // leaving part of its group in the list.
    const std::array<std::string, 4> octets = core::SplitToOctetStrings(address);
    for (std::size_t i = 0; i < group.size(); ++i)
        AddLine(list, group[i], octets[i]);
}

void AddZeros(SettingsList& list, const AddressGroup& group)
{
    for (const std::string_view name : group)
        AddLine(list, name, kZero);
}

// An empty optional address is written as zeros.
void AddOptionalOctets(SettingsList& list, const AddressGroup& group, std::string_view address)
{
    if (address.empty())
        AddZeros(list, group);
    else
        AddOctets(list, group, address);
}

std::string Url(std::string_view scheme, std::string_view host, std::string_view port)
{
    return std::string(scheme) + "://" + std::string(host) + ":" + std::string(port);
}

// A bare address takes the unit's stream port; "address:port" keeps its port; anything
// else is written as typed.
std::string StreamUrlFromField(std::string_view scheme, const std::string& field)
{
    if (core::IsIpAddress(field))
        return Url(scheme, field, catalogue::kStreamPort);
    if (const std::optional<HostPort> hostPort = core::SplitHostPort(field))
        return Url(scheme, hostPort->address, hostPort->port);
    return field;
}

void AddStreamLine(SettingsList& list, const TerminalFields& terminal)
{
    switch (terminal.streamType) {
    case kStreamTypeUnicast:
        AddLine(list, catalogue::kStream, Url(kSchemeRtp, kAnyAddress, catalogue::kStreamPort));
        break;
    case kStreamTypeMulticast:
        AddLine(list, catalogue::kStream, StreamUrlFromField(kSchemeRtp, terminal.streamIPAddr));
        break;
    case kStreamTypeRequest:
        // Differs from multicast only in the scheme, brtp in place of rtp.
        AddLine(list, catalogue::kStream, StreamUrlFromField(kSchemeBrtp, terminal.streamIPAddr));
        break;
    case kStreamTypeHttp:
        // The field must already hold the complete URL, since no scheme or port is added here.
        AddLine(list, catalogue::kStream, terminal.streamIPAddr);
        break;
    default:
        break; // no selection writes no stream line
    }
}

void AddTerminalAddresses(SettingsList& list, const TerminalFields& terminal)
{
    // All four groups are zeroed and the typed values are not read, so a malformed address left in
    // the window cannot raise in this mode.
    if (!terminal.isIpAddressStatic) {
        for (const AddressGroup& group :
             {catalogue::kOwnAddress, catalogue::kMask, catalogue::kGateway, catalogue::kDns})
            AddZeros(list, group);
        return;
    }
    AddOctets(list, catalogue::kOwnAddress, terminal.newIPAddress);
    AddOctets(list, catalogue::kMask, terminal.newMask);
    AddOptionalOctets(list, catalogue::kGateway, terminal.newGW);
    AddOptionalOctets(list, catalogue::kDns, terminal.newDNS);
}

void AddTerminalSettings(SettingsList& list, const TerminalFields& terminal)
{
    // One field feeds two parameters, which therefore carry the same name in every list.
    AddLine(list, catalogue::kDhcpName, terminal.dhcpName);
    AddLine(list, catalogue::kDhcpNameCopy, terminal.dhcpName);
    AddLine(list, catalogue::kSnmpLocation, terminal.snmpLocation);
    AddLine(list, catalogue::kVolume, terminal.volume);
    AddLine(list, catalogue::kFirstStream, catalogue::kFirstStreamValue);
    AddStreamLine(list, terminal);
    // The first and third stream lines do not depend on the window; the operator's choice affects
    // only the line between them.
    AddLine(list, catalogue::kThirdStream, "");
}

void AddCentralSettings(SettingsList& list, const CentralFields& central)
{
    // Slot 1 gets the same three values in every central list; the operator's connection type
    // shapes slot 2 alone.
    AddLine(list, catalogue::kSlot1.mode, catalogue::kModeSlot1Written);
    AddLine(list, catalogue::kSlot1.address, catalogue::kSlot1AddressValue);
    AddLine(list, catalogue::kSlot1.port, catalogue::kStreamPort);
    switch (central.streamConnType) {
    case kConnTypeRequest:
        // The address goes out empty and the port as 0, so an address still standing in the window
        // is not sent.
        AddLine(list, catalogue::kSlot2.mode, catalogue::kModeRequestOnly);
        AddLine(list, catalogue::kSlot2.address, "");
        AddLine(list, catalogue::kSlot2.port, kZero);
        break;
    // Both types give identical lines apart from the typed address, so the list itself does not
    // say which was selected.
    case kConnTypeUnicast:
    case kConnTypeMulticast:
        AddLine(list, catalogue::kSlot2.mode, catalogue::kModeSends);
        // Written as typed and not split into octets, so a malformed text does not raise
        // AddressError here.
        AddLine(list, catalogue::kSlot2.address, central.streamIPAddrGL);
        AddLine(list, catalogue::kSlot2.port, catalogue::kStreamPort);
        break;
    default:
        break; // no selection writes no slot line
    }
    AddLine(list, catalogue::kCentralFlag, catalogue::kCentralFlagValue);
    AddLine(list, catalogue::kCentralMode, catalogue::kCentralModeValue);
    // streamBitrate is an index into kBitrates. The size is cast to int to keep the comparison
    // signed, and a value such as -1, or one past the end, writes no bitrate line.
    if (central.streamBitrate >= 0 &&
        central.streamBitrate < static_cast<int>(catalogue::kBitrates.size()))
        AddLine(list, catalogue::kBitrate,
                catalogue::kBitrates[static_cast<std::size_t>(central.streamBitrate)].value);
}

} // namespace

SettingsList BuildApplyList(TVelType kind, const WindowFields& fields,
                            std::string_view devicePassword)
{
    const bool terminal = kind == TVelType::velTN;
    const bool central = kind == TVelType::velGL;
    SettingsList list;
    AddLine(list, catalogue::kPageName, catalogue::kPageNameValue);
    // A terminal list carries the password twice, here near the head and again as its last line.
    if (terminal)
        AddLine(list, catalogue::kTerminalPassword, devicePassword);
    AddLine(list, catalogue::kSonicIp, terminal ? "0" : "1");
    if (terminal) {
        AddTerminalAddresses(list, fields.terminal);
        AddTerminalSettings(list, fields.terminal);
    } else {
        // This branch also serves kinds that are neither terminal nor central. They get addresses
        // and the service port, but no stream settings and no password line.
        AddOctets(list, catalogue::kOwnAddress, fields.central.newIPAddressGL);
        AddOctets(list, catalogue::kMask, fields.central.newMaskGL);
        AddOptionalOctets(list, catalogue::kGateway, fields.central.newGWGL);
    }
    if (central)
        AddCentralSettings(list, fields.central);
    AddLine(list, catalogue::kServicePortParameter, std::to_string(catalogue::kServicePort));
    if (terminal)
        AddLine(list, catalogue::kTerminalPasswordLast, devicePassword);
    if (central) {
        // Central units take the password under several names, all placed at the end of the list.
        for (const std::string_view name : catalogue::kCentralPasswords)
            AddLine(list, name, devicePassword);
    }
    return list;
}

bool CarriesDevicePassword(std::string_view name)
{
    // These names must match the password lines BuildApplyList adds: a new one added there has to
    // be added here too, or this returns false for it.
    return name == catalogue::kTerminalPassword || name == catalogue::kTerminalPasswordLast ||
           std::ranges::find(catalogue::kCentralPasswords, name) !=
               catalogue::kCentralPasswords.end();
}

} // namespace vel::core
