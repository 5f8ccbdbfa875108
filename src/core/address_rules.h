#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vel::core {

// Raised when a text holds a dotted quad but is not exactly a valid address.
class AddressError : public std::runtime_error {
public:
    AddressError();
};

inline constexpr std::string_view kAddressErrorMessage = "SplitBytes: Неправильный IP-адрес!";

// Alphabet verdicts of the name checks.
inline constexpr std::string_view kAlphabetLatin = "ENG";
inline constexpr std::string_view kAlphabetCyrillic = "RU";
inline constexpr std::string_view kAlphabetMixed = "FALSE";

[[nodiscard]] bool IsIpAddress(std::string_view text);
[[nodiscard]] bool IsValidIpAddress(std::string_view text);
[[nodiscard]] bool IsMaskValid(std::string_view text);
[[nodiscard]] bool IsGatewayInSubnet(std::string_view address, std::string_view mask,
                                     std::string_view gateway);
// Raises AddressError like IpToLongWord.
[[nodiscard]] bool IsMulticastAddress(std::string_view text);
// Raises AddressError; a text without any dotted quad gives 0.
[[nodiscard]] std::uint32_t IpToLongWord(std::string_view text);
// The four octets, first to last. Raises AddressError; no dotted quad gives four zeros.
[[nodiscard]] std::array<std::uint8_t, 4> SplitBytes(std::string_view text);
// The four octets as decimal texts without leading zeros. Raises like SplitBytes.
[[nodiscard]] std::array<std::string, 4> SplitToOctetStrings(std::string_view text);

// "ENG", "RU" or "FALSE" for a name (letters, digits, "_" and "-").
[[nodiscard]] std::string DetectNameAlphabet(std::string_view text);
// The same for a text, which may also hold "," and ".".
[[nodiscard]] std::string DetectTextAlphabet(std::string_view text);

} // namespace vel::core
