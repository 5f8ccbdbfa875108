/*
 * Turns one target text at a time into address numbers in a Targets that the caller keeps between
 * calls. AddTarget picks the form by the text: the search word, then a dash, then a slash, then a
 * single address. Ranges and networks both end in AddSweep, which checks the size before it
 * appends, so a refused target leaves the lists as they were. Helpers return only the reason, and
 * AddTarget puts the target's text in front of it. Duplicates are kept.
 */
#include "site/targets.h"

#include <charconv>

#include "core/address_rules.h"

namespace vel::site {
namespace {

constexpr std::string_view kSearchWord = "discover";
constexpr int kAddressBits = 32;

std::optional<std::string> AddSweep(std::uint32_t first, std::uint32_t last, Targets& targets)
{
    if (std::uint64_t(last) - first + 1 > kMaxSweepAddresses)
        return "covers more than " + std::to_string(kMaxSweepAddresses) + " addresses";
    // The wide counter also lets the loop end when last is 0xFFFFFFFF.
    for (std::uint64_t address = first; address <= last; ++address)
        targets.swept.push_back(static_cast<std::uint32_t>(address));
    return std::nullopt;
}

std::optional<std::string> AddRange(std::string_view from, std::string_view to, Targets& targets)
{
    const std::optional<std::uint32_t> first = AddressNumber(from);
    const std::optional<std::uint32_t> last = AddressNumber(to);
    if (!first || !last)
        return "is not a range of valid unit addresses";
    // AddSweep relies on this order: with first just one above last its count would come to 0 and
    // pass the limit.
    if (*first > *last)
        return "ends before it starts";
    return AddSweep(*first, *last, targets);
}

std::optional<std::string> AddNetwork(std::string_view base, std::string_view prefixText,
                                      Targets& targets)
{
    int prefix = -1;
    const char* end = prefixText.data() + prefixText.size();
    const auto [stop, error] = std::from_chars(prefixText.data(), end, prefix);
    const std::optional<std::uint32_t> address = AddressNumber(base);
    // Comparing stop with end refuses trailing characters, as in "24x", which from_chars would
    // otherwise read as 24.
    if (!address || prefixText.empty() || error != std::errc() || stop != end || prefix < 0 ||
        prefix > kAddressBits)
        return "is not a network of valid unit addresses";
    // Shifting a 32-bit value by 32 is undefined, so prefix 0 is handled apart. Prefix 24 shifts
    // by 8 and gives 0xFFFFFF00.
    const std::uint32_t mask =
        prefix == 0 ? 0 : ~std::uint32_t(0) << (kAddressBits - static_cast<unsigned>(prefix));
    const std::uint32_t network = *address & mask;
    const std::uint32_t broadcast = network | ~mask;
    // A /31 or /32 has no network and broadcast address to leave out.
    if (prefix >= kAddressBits - 1)
        return AddSweep(network, broadcast, targets);
    return AddSweep(network + 1, broadcast - 1, targets);
}

} // namespace

std::optional<std::uint32_t> AddressNumber(std::string_view text)
{
    // Must come before the conversion, which gives 0 for text without a dotted quad and throws on
    // a malformed one.
    if (!core::IsValidIpAddress(text))
        return std::nullopt;
    return core::IpToLongWord(text);
}

std::string AddressText(std::uint32_t address)
{
    return std::to_string(address >> 24) + "." + std::to_string((address >> 16) & 0xFF) + "." +
           std::to_string((address >> 8) & 0xFF) + "." + std::to_string(address & 0xFF);
}

std::optional<std::string> AddTarget(std::string_view text, Targets& targets)
{
    std::optional<std::string> refusal;
    if (text == kSearchWord) {
        targets.search = true;
    } else if (const auto dash = text.find('-'); dash != std::string_view::npos) {
        refusal = AddRange(text.substr(0, dash), text.substr(dash + 1), targets);
    } else if (const auto slash = text.find('/'); slash != std::string_view::npos) {
        refusal = AddNetwork(text.substr(0, slash), text.substr(slash + 1), targets);
    } else if (const std::optional<std::uint32_t> address = AddressNumber(text)) {
        targets.named.push_back(*address);
    } else {
        refusal = "is not a valid unit address";
    }
    if (refusal)
        return "target " + std::string(text) + " " + *refusal;
    return std::nullopt;
}

} // namespace vel::site
