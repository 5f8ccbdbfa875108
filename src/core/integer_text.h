#pragma once

#include <optional>
#include <stdexcept>
#include <string_view>

namespace vel::core {

// Raised when a text that must hold a whole number does not; the message quotes the text.
class IntegerConversionError : public std::runtime_error {
public:
    explicit IntegerConversionError(std::string_view text);
};

// A decimal whole number with an optional sign, nothing around it, within int.
[[nodiscard]] std::optional<int> ToInteger(std::string_view text);
// As ToInteger, raising IntegerConversionError instead of giving nothing.
[[nodiscard]] int StrToInt(std::string_view text);

} // namespace vel::core
