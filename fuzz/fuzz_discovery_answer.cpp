// Arbitrary bytes as a received discovery datagram: the parse must neither crash nor read
// outside the datagram, and what it lists must have the record's forms. Whether an answer
// is listed is checked against a plain reading of its length bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/device_types.h"
#include "core/discovery_answer.h"

namespace {

using namespace vel::core;

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

bool IsUpperHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

// Pairs of upper-case hex digits joined by the separator.
bool IsHexPairs(const std::string& text, std::size_t pairs, char separator)
{
    if (text.size() != pairs * 3 - 1)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (i % 3 == 2 ? text[i] != separator : !IsUpperHex(text[i]))
            return false;
    }
    return true;
}

bool IsDottedAddress(const std::string& text)
{
    int parts = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t dot = std::min(text.find('.', start), text.size());
        const std::string part = text.substr(start, dot - start);
        if (part.empty() || part.size() > 3 || (part.size() > 1 && part[0] == '0'))
            return false;
        for (const char c : part) {
            if (c < '0' || c > '9')
                return false;
        }
        if (std::stoi(part) > 255)
            return false;
        ++parts;
        start = dot + 1;
    }
    return parts == 4;
}

// Whether the answer's name ends inside the 1025-byte zero-padded copy of its first 1024
// bytes, read the plain way.
bool NameFits(std::span<const std::uint8_t> datagram)
{
    std::vector<std::uint8_t> padded(kReceiveSize + 1, 0);
    for (std::size_t i = 0; i < datagram.size() && i < kReceiveSize; ++i)
        padded[i] = datagram[i];
    std::size_t pos = 15;
    for (int block = 0; block < 3; ++block)
        pos += 1 + padded[pos];
    return pos + 1 + padded[pos] <= padded.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> datagram(data, size);
    const bool request = IsDiscoveryRequest(datagram);
    const auto device = ParseDiscoveryAnswer(datagram);
    const bool listable = size >= kMinimumDatagram && !request && NameFits(datagram);
    Require(device.has_value() == listable);
    if (!device)
        return 0;
    Require(IsHexPairs(device->MACAddress, 6, ':'));
    Require(IsHexPairs(device->Version, 2, '.'));
    Require(IsDottedAddress(device->IPAddress));
    Require(device->DeviceName.size() <= 255);
    if (!device->TypeName.empty()) {
        bool known = false;
        for (unsigned code = 0; code < 256; ++code)
            known = known || LookupDeviceType(TypeCodeKey(static_cast<unsigned char>(code))) ==
                                 device->TypeName;
        Require(known);
    }
    return 0;
}
