/*
 * Trims field text, places the caret after a trim and gives the verdicts on addresses, names and
 * locations, leaving the address and alphabet rules themselves to the address_rules functions.
 */
#include "core/field_rules.h"

#include <algorithm>

#include "core/address_rules.h"

namespace vel::core {
namespace {

bool IsTrimmed(char c)
{
    // Without the cast, a signed char would make UTF-8 bytes from 0x80 up negative, and Cyrillic
    // letters would be trimmed as blanks.
    return static_cast<unsigned char>(c) <= 32;
}

int CharacterCount(std::string_view text)
{
    // UTF-8 continuation bytes do not start a character.
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

} // namespace

std::string TrimmedText(std::string_view text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), IsTrimmed);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsTrimmed).base();
    // In a text of blanks only, first reaches the end and last the beginning, hence the
    // comparison.
    return first < last ? std::string(first, last) : std::string();
}

TrimOutcome TrimKeepingCaret(std::string_view text, int caretColumn)
{
    TrimOutcome outcome;
    outcome.text = TrimmedText(text);
    outcome.changed = outcome.text != text;
    // For "ab " with the caret at 3, the trimmed text has 2 characters and the caret goes to 2.
    if (outcome.changed && caretColumn > 1)
        outcome.caret = std::min(caretColumn, CharacterCount(outcome.text));
    return outcome;
}

AddressVerdicts CheckAddressFields(std::string_view address, std::string_view mask,
                                   std::string_view gateway)
{
    return {core::IsValidIpAddress(address), core::IsMaskValid(mask),
            gateway.empty() || core::IsGatewayInSubnet(address, mask, gateway)};
}

bool IsNameValid(std::string_view name)
{
    return core::DetectNameAlphabet(name) == kAlphabetLatin;
}

bool IsLocationValid(std::string_view location)
{
    return core::DetectTextAlphabet(location) == kAlphabetLatin;
}

bool IsStreamAddressEnabled(int selectedIndex)
{
    return selectedIndex > 0;
}

} // namespace vel::core
