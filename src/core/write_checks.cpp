/*
 * Decides whether the window's fields may go into a write, and names the first one that may not.
 * FirstUnwritableField and CheckEditedFields walk the fields in the order of FieldNames() and
 * differ in which ones they test. Both ask TextProblem about the alphabet, then CheckValue, which
 * passes over fields left out in the current state and hands the others to ValueProblem.
 * FirstMissingNetworkOctet stands apart: it tests the read list a write would be built from.
 * Nothing here changes the fields or the list.
 */
#include "core/write_checks.h"

#include <algorithm>
#include <array>

#include "core/address_rules.h"
#include "core/field_edit.h"
#include "core/field_rules.h"
#include "core/integer_text.h"
#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"

namespace vel::core {
namespace {

constexpr int kLastPort = 65535;

// Completes the reason "not written to ..." in CheckEditedFields. The views point at literals, so
// they stay valid.
std::string_view KindText(TVelType kind)
{
    switch (kind) {
    case TVelType::velTN:
        return "a terminal unit (VELTN)";
    case TVelType::velGL:
        return "a central unit (VELGL)";
    case TVelType::velUnknown:
        break;
    }
    return "a unit of unknown kind (VELUNK)";
}

bool GatewayValid(std::string_view address, std::string_view mask, std::string_view gateway)
{
    // The three texts are judged together but only the gateway's verdict is used; a wrong address
    // or mask is reported under its own field.
    return CheckAddressFields(address, mask, gateway).gateway;
}

bool PortValid(std::string_view port)
{
    const std::optional<int> number = ToInteger(port);
    // Text that is no number gives nullopt and fails. "1" and "65535" pass, "0" and "65536" do
    // not.
    return number && *number >= 1 && *number <= kLastPort;
}

// Whether the stream line built from the field reads back as the stream type chosen.
bool TerminalStreamValid(const TerminalFields& terminal)
{
    const std::string& field = terminal.streamIPAddr;
    std::optional<HostPort> target;
    // A bare address takes the unit's own stream port, the one HostWithPort leaves out when the
    // field is filled, so a filled field can be checked unchanged.
    if (core::IsIpAddress(field))
        target = HostPort{field, std::string(catalogue::kStreamPort)};
    else
        target = core::SplitHostPort(field);
    switch (terminal.streamType) {
    case kStreamTypeMulticast:
        // IsIpAddress has to come first, since IsMulticastAddress raises AddressError on a
        // malformed address.
        return target && core::IsIpAddress(target->address) &&
               core::IsMulticastAddress(target->address) && PortValid(target->port);
    case kStreamTypeRequest:
        return target && core::IsValidIpAddress(target->address) && PortValid(target->port);
    case kStreamTypeHttp: {
        // The whole field is parsed as a URL here; the host and port split above play no part.
        const auto url = core::ParseStreamUrl(field);
        return url && url->streamType == kStreamHttp;
    }
    // Unicast and an empty selection fail here, so types that take no address must be left out
    // beforehand, as CheckValue does through WrittenNow.
    default:
        return false;
    }
}

bool CentralStreamValid(const CentralFields& central)
{
    const std::string& address = central.streamIPAddrGL;
    if (central.streamConnType == kConnTypeMulticast)
        return core::IsIpAddress(address) && core::IsMulticastAddress(address);
    return core::IsValidIpAddress(address) && !core::IsMulticastAddress(address);
}

bool IsTerminalAddress(std::string_view name)
{
    // These four fields are switched together by the static address setting.
    return name == "NewIPAddressEdit" || name == "NewMaskEdit" || name == "NewGWEdit" ||
           name == "NewDNSEdit";
}

// Whether a field of a box the kind writes goes into the write in the state the fields are
// in: the window disables the others, and the write leaves their text out.
bool WrittenNow(std::string_view name, const WindowFields& fields)
{
    if (IsTerminalAddress(name))
        return fields.terminal.isIpAddressStatic;
    if (name == "StreamIPAddrEdit")
        return IsStreamAddressEnabled(fields.terminal.streamType);
    if (name == "StreamIPAddrGLEdit")
        return IsStreamAddressEnabled(fields.central.streamConnType);
    // The central box's address, mask and gateway end here: they have no automatic state and are
    // always checked.
    return true;
}

// A broken rule without its field; the callers add the name to make an EditRefusal.
struct Problem {
    FieldProblem kind;
    std::string reason;
};

// A value the rule refuses is no address at all, or an address that does not fit.
FieldProblem Misfit(bool isAddress, FieldProblem otherwise)
{
    return isAddress ? otherwise : FieldProblem::NoAddress;
}

// The host of a stream address field, with or without a port.
std::string StreamHost(const std::string& field)
{
    if (core::IsIpAddress(field))
        return field;
    const std::optional<HostPort> target = core::SplitHostPort(field);
    // Text that does not split is returned whole. It has already failed IsIpAddress, so the
    // caller's own test fails too and the result is NoAddress.
    return target ? target->address : field;
}

// The value rule of one written field; nullopt when the value passes.
std::optional<Problem> ValueProblem(std::string_view name, const WindowFields& fields)
{
    // Each rule is tied to a control name, so a field without a rule here, such as the volume,
    // falls through to nullopt.
    const TerminalFields& t = fields.terminal;
    const CentralFields& c = fields.central;
    if (name == "NewIPAddressEdit" || name == "NewIPAddressGLEdit") {
        const std::string& address = name == "NewIPAddressEdit" ? t.newIPAddress : c.newIPAddressGL;
        if (!core::IsValidIpAddress(address))
            return Problem{FieldProblem::NoAddress, "not a valid unit address"};
    }
    if (name == "NewMaskEdit" || name == "NewMaskGLEdit") {
        const std::string& mask = name == "NewMaskEdit" ? t.newMask : c.newMaskGL;
        if (!core::IsMaskValid(mask))
            return Problem{Misfit(core::IsIpAddress(mask), FieldProblem::NotAMask),
                           "not a valid subnet mask"};
    }
    // The gateway is judged against the address and mask of its own box, so it can fail although
    // its own text did not change.
    if ((name == "NewGWEdit" && !GatewayValid(t.newIPAddress, t.newMask, t.newGW)) ||
        (name == "NewGWGLEdit" && !GatewayValid(c.newIPAddressGL, c.newMaskGL, c.newGWGL))) {
        const std::string& gateway = name == "NewGWEdit" ? t.newGW : c.newGWGL;
        return Problem{Misfit(core::IsIpAddress(gateway), FieldProblem::GatewayOutsideSubnet),
                       "the gateway is not an address in the unit's subnet"};
    }
    if (name == "NewDNSEdit" && !t.newDNS.empty() && !core::IsValidIpAddress(t.newDNS))
        return Problem{FieldProblem::NoAddress, "not a valid DNS server address"};
    if (name == "StreamIPAddrEdit" && !TerminalStreamValid(t)) {
        // A URL is no address: what it lacks is the fit to the type chosen.
        const bool isAddress =
            t.streamType == kStreamTypeHttp || core::IsIpAddress(StreamHost(t.streamIPAddr));
        return Problem{Misfit(isAddress, FieldProblem::WrongStreamAddress),
                       "not a stream address for the stream type chosen (StreamTypeEdit)"};
    }
    if (name == "StreamIPAddrGLEdit" && !CentralStreamValid(c))
        return Problem{
            Misfit(core::IsIpAddress(c.streamIPAddrGL), FieldProblem::WrongStreamAddress),
            "not a stream address for the connection type chosen (StreamConnTypeGLEdit)"};
    return std::nullopt;
}

// The name and the location the window colours by their alphabet. A unit's own name in
// another alphabet is refused too: the window shows it red, and a red field is never written.
std::optional<Problem> TextProblem(std::string_view name, const TerminalFields& t)
{
    // Only the terminal box has fields with an alphabet rule, so its fields are all this needs.
    if (name == "DHCPNameEdit" && !IsNameValid(t.dhcpName))
        return Problem{FieldProblem::NotLatinText,
                       "not a name of Latin letters, digits, \"_\" and \"-\""};
    if (name == "SNMPLocEdit" && !IsLocationValid(t.snmpLocation))
        return Problem{FieldProblem::NotLatinText,
                       "not a location of Latin letters, digits, \"_\", \"-\", \",\" and \".\""};
    return std::nullopt;
}

std::optional<EditRefusal> CheckValue(std::string_view field, const WindowFields& fields)
{
    // Comes before the value rule so that wrong text left in a disabled field does not block the
    // write.
    if (!WrittenNow(field, fields))
        return std::nullopt;
    std::optional<Problem> problem = ValueProblem(field, fields);
    if (!problem)
        return std::nullopt;
    return EditRefusal{std::string(field), problem->kind, std::move(problem->reason)};
}

bool Edited(std::span<const std::string> edited, std::string_view name)
{
    // Names are compared exactly, including case.
    return std::find(edited.begin(), edited.end(), name) != edited.end();
}

// A field whose value depends on another is checked again when that one changes, as the
// window recolours the gateway on a change of the address or the mask.
bool DependsOnEdit(std::string_view name, std::span<const std::string> edited)
{
    // Switching to a static address brings the texts of all four fields into the write, so each is
    // checked even if none was edited. After a switch to automatic, WrittenNow lets them pass.
    if (IsTerminalAddress(name) && Edited(edited, "IsIpAddressStatic"))
        return true;
    if (name == "NewGWEdit")
        return Edited(edited, "NewIPAddressEdit") || Edited(edited, "NewMaskEdit");
    if (name == "NewGWGLEdit")
        return Edited(edited, "NewIPAddressGLEdit") || Edited(edited, "NewMaskGLEdit");
    if (name == "StreamIPAddrEdit")
        return Edited(edited, "StreamTypeEdit");
    if (name == "StreamIPAddrGLEdit")
        return Edited(edited, "StreamConnTypeGLEdit");
    return false;
}

} // namespace

std::optional<EditRefusal> FirstUnwritableField(TVelType kind, const WindowFields& fields)
{
    for (const std::string_view field : FieldNames()) {
        // Text in the other kind's box is ignored, however wrong it is.
        if (!KindWritesField(kind, field))
            continue;
        if (std::optional<Problem> problem = TextProblem(field, fields.terminal))
            return EditRefusal{std::string(field), problem->kind, std::move(problem->reason)};
        if (auto refusal = CheckValue(field, fields))
            return refusal;
    }
    return std::nullopt;
}

std::optional<EditRefusal> CheckEditedFields(TVelType kind, const WindowFields& fields,
                                             std::span<const std::string> edited)
{
    // A pass of its own, so an edit the kind does not write is reported ahead of any wrong value,
    // even one in an earlier field.
    for (const std::string_view field : FieldNames()) {
        if (Edited(edited, field) && !KindWritesField(kind, field))
            return EditRefusal{std::string(field), FieldProblem::NotWrittenByKind,
                               "not written to " + std::string(KindText(kind))};
    }
    for (const std::string_view field : FieldNames()) {
        if (Edited(edited, field)) {
            // The alphabet rule applies to edited fields only; a field checked again for its
            // dependence goes straight to CheckValue.
            if (std::optional<Problem> problem = TextProblem(field, fields.terminal))
                return EditRefusal{std::string(field), problem->kind, std::move(problem->reason)};
        } else if (!DependsOnEdit(field, edited)) {
            // Neither edited nor dependent, so left unchecked. An edit of NewMaskEdit alone tests
            // NewMaskEdit and NewGWEdit, and skips NewIPAddressEdit.
            continue;
        }
        // The kind is not asked again for a dependent field: it lies in the same box as the edit
        // it depends on, and that edit passed the first loop.
        if (auto refusal = CheckValue(field, fields))
            return refusal;
    }
    return std::nullopt;
}

std::optional<std::string> FirstMissingNetworkOctet(const SettingsList& readList)
{
    for (const catalogue::AddressGroup& group :
         {catalogue::kOwnAddress, catalogue::kMask, catalogue::kGateway}) {
        for (const std::string_view name : group) {
            // Value gives empty text for a missing line and for a line with nothing after "=", so
            // both count as missing. DNS octets are not looked at.
            if (readList.Value(name).empty())
                return std::string(name);
        }
    }
    return std::nullopt;
}

} // namespace vel::core
