/*
 * Converts decimal text to int with from_chars, either giving nothing on failure or throwing an
 * error that quotes the text.
 */
#include "core/integer_text.h"

#include <charconv>
#include <string>

namespace vel::core {

IntegerConversionError::IntegerConversionError(std::string_view text)
    : std::runtime_error("'" + std::string(text) + "' is not a valid integer value")
{
}

std::optional<int> ToInteger(std::string_view text)
{
    // from_chars takes a minus sign but no plus sign.
    if (text.starts_with('+') && !text.starts_with("+-"))
        text.remove_prefix(1);
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it can't use, so "12x" is caught by the end check; a
    // number beyond int sets the error.
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

int StrToInt(std::string_view text)
{
    const std::optional<int> value = ToInteger(text);
    if (!value)
        throw IntegerConversionError(text);
    return *value;
}

} // namespace vel::core
