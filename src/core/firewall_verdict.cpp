/*
 * Decides whether a UDP datagram to a port gets in under one firewall profile. The profile's own
 * switches are tested first, then the rules that apply to the port and profile, and the profile's
 * default settles what no rule does.
 */
#include "core/firewall_verdict.h"

#include <algorithm>
#include <charconv>

namespace vel::core {
namespace {

std::string_view Trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool ParsePort(std::string_view text, int& port)
{
    text = Trimmed(text);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, port);
    // The number must fill the whole entry, so "80x" and "RPC" fail.
    return !text.empty() && error == std::errc() && stop == end;
}

bool Applies(const FirewallRule& rule, long profileBit, int port)
{
    return rule.enabled && rule.inbound && rule.forThisProgram &&
           (rule.protocol == kProtocolUdp || rule.protocol == kProtocolAny) &&
           (rule.profiles & profileBit) != 0 && PortListIncludes(rule.localPorts, port);
}

} // namespace

bool PortListIncludes(std::string_view list, int port)
{
    // "*" counts only as the whole list; as one entry among others it is no number and matches
    // nothing.
    if (Trimmed(list).empty() || Trimmed(list) == "*")
        return true;
    while (!list.empty()) {
        const auto comma = list.find(',');
        const std::string_view entry = list.substr(0, comma);
        // For "80,5000-5010" and port 5005, the first pass rejects 80 and leaves "5000-5010",
        // whose bounds include the port.
        list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
        const auto dash = entry.find('-');
        int low = 0;
        int high = 0;
        if (dash == std::string_view::npos) {
            if (ParsePort(entry, low) && low == port)
                return true;
        } else if (ParsePort(entry.substr(0, dash), low) &&
                   ParsePort(entry.substr(dash + 1), high) && low <= port && port <= high) {
            return true;
        }
    }
    return false;
}

bool InboundUdpAllowed(const FirewallProfile& profile, long profileBit,
                       std::span<const FirewallRule> rules, int port)
{
    if (!profile.enabled)
        return true;
    if (profile.blockAllInbound)
        return false;
    const auto applies = [&](const FirewallRule& rule) { return Applies(rule, profileBit, port); };
    const auto blocks = [&](const FirewallRule& rule) { return applies(rule) && !rule.allow; };
    const auto allows = [&](const FirewallRule& rule) { return applies(rule) && rule.allow; };
    // All rules are searched for a block before any allow counts, so their order has no effect.
    if (std::ranges::any_of(rules, blocks))
        return false;
    return std::ranges::any_of(rules, allows) || profile.defaultInboundAllowed;
}

} // namespace vel::core
