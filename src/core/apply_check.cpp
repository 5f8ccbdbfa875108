/*
 * Finds the first window field whose address could not be written to a unit of the given kind.
 * FirstUnwritableAddress picks the terminal or the central box, and each box's checks return at
 * the first failure, so the order of the tests decides which field is reported. Fields that the
 * chosen mode does not use are passed over.
 */
#include "apply_check.h"

#include <string_view>

#include "address_rules.h"
#include "page_parsing.h"

namespace vel::MainUnit {
namespace {

bool IsAddress(std::string_view text)
{
    return ToolsUnit::IsIpAddress(text);
}

bool IsEmptyOrAddress(std::string_view text)
{
    return text.empty() || IsAddress(text);
}

bool IsStreamAddress(const std::string& text)
{
    if (IsAddress(text))
        return true;
    const std::optional<HostPort> hostPort = ToolsUnit::SplitHostPort(text);
    return hostPort && hostPort->address + ":" + hostPort->port == text &&
           IsAddress(hostPort->address);
}

std::optional<AddressField> FirstInTerminal(const TerminalFields& terminal)
{
    // Without a static address these four fields are written as zeros, so their contents do not
    // matter.
    if (terminal.isIpAddressStatic) {
        if (!IsAddress(terminal.newIPAddress))
            return AddressField::NewIPAddress;
        if (!IsAddress(terminal.newMask))
            return AddressField::NewMask;
        if (!IsEmptyOrAddress(terminal.newGW))
            return AddressField::NewGW;
        if (!IsEmptyOrAddress(terminal.newDNS))
            return AddressField::NewDNS;
    }
    const bool streamTakesAddress =
        terminal.streamType == kStreamTypeMulticast || terminal.streamType == kStreamTypeRequest;
    if (streamTakesAddress && !IsStreamAddress(terminal.streamIPAddr))
        return AddressField::StreamIPAddr;
    return std::nullopt;
}

std::optional<AddressField> FirstInCentral(const CentralFields& central, bool isCentral)
{
    if (!IsAddress(central.newIPAddressGL))
        return AddressField::NewIPAddressGL;
    if (!IsAddress(central.newMaskGL))
        return AddressField::NewMaskGL;
    if (!IsEmptyOrAddress(central.newGWGL))
        return AddressField::NewGWGL;
    const bool slotTakesAddress =
        central.streamConnType == kConnTypeUnicast || central.streamConnType == kConnTypeMulticast;
    // Unlike a terminal's stream field, this one may not carry a port.
    if (isCentral && slotTakesAddress && !IsAddress(central.streamIPAddrGL))
        return AddressField::StreamIPAddrGL;
    return std::nullopt;
}

} // namespace

std::optional<AddressField> FirstUnwritableAddress(TVelType kind, const WindowFields& fields)
{
    if (kind == TVelType::velTN)
        return FirstInTerminal(fields.terminal);
    // Every kind but velTN lands here, and only velGL has its stream address checked.
    return FirstInCentral(fields.central, kind == TVelType::velGL);
}

} // namespace vel::MainUnit
