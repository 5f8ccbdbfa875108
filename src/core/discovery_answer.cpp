#include "core/discovery_answer.h"

#include <algorithm>

#include "core/device_types.h"

namespace vel::core {
namespace {

// Received bytes go to the start of a zeroed buffer one byte longer than a receive, so the
// last position always reads as zero and reads past the datagram see zeros.
constexpr std::size_t kWorkBufferSize = kReceiveSize + 1;
using WorkBuffer = std::array<std::uint8_t, kWorkBufferSize>;

// Fixed positions of an answer; the blocks after the IP address are length-prefixed.
constexpr std::size_t kMacPos = 5;
constexpr std::size_t kIpPos = 11;
constexpr std::size_t kFirstLengthPos = 15;
// The type code is byte 3 of block 2, the version bytes 0 and 1 of block 3, wherever the
// length bytes say those blocks end.
constexpr std::size_t kTypeCodeOffset = 3;

// Every length byte is at most 255, so all reads before the name stay inside the buffer;
// only the name can reach beyond it.
static_assert(kFirstLengthPos + 3 + 3 * 255 < kWorkBufferSize);

// Answers carry a header of their own; only the request's bytes would be taken for an echo.
constexpr std::array<std::uint8_t, 5> kAnswerHeader = {0x81, 0x88, 0x53, 0x81, 0x02};

WorkBuffer FillWorkBuffer(std::span<const std::uint8_t> datagram)
{
    WorkBuffer buffer{};
    const std::size_t size = std::min(datagram.size(), kReceiveSize);
    std::copy_n(datagram.begin(), size, buffer.begin());
    return buffer;
}

std::string HexByte(std::uint8_t byte)
{
    constexpr char kDigits[] = "0123456789ABCDEF";
    return {kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

std::string MacText(std::span<const std::uint8_t, 6> mac)
{
    std::string text = HexByte(mac[0]);
    for (std::size_t i = 1; i < mac.size(); ++i)
        text.append(":").append(HexByte(mac[i]));
    return text;
}

std::string IpText(std::span<const std::uint8_t, 4> ip)
{
    std::string text = std::to_string(ip[0]);
    for (std::size_t i = 1; i < ip.size(); ++i)
        text.append(".").append(std::to_string(ip[i]));
    return text;
}

std::optional<DiscoveryAnswer> DecodeAnswer(const WorkBuffer& buffer)
{
    DiscoveryAnswer answer;
    std::copy_n(buffer.begin() + kMacPos, answer.mac.size(), answer.mac.begin());
    std::copy_n(buffer.begin() + kIpPos, answer.ip.size(), answer.ip.begin());

    const std::size_t block2LengthPos = kFirstLengthPos + 1 + buffer[kFirstLengthPos];
    answer.typeCode = buffer[block2LengthPos + 1 + kTypeCodeOffset];

    const std::size_t block3LengthPos = block2LengthPos + 1 + buffer[block2LengthPos];
    const std::size_t versionPos = block3LengthPos + 1;
    answer.version = static_cast<std::uint16_t>(buffer[versionPos] | (buffer[versionPos + 1] << 8));

    const std::size_t nameLengthPos = versionPos + buffer[block3LengthPos];
    const std::size_t namePos = nameLengthPos + 1;
    const std::size_t nameLength = buffer[nameLengthPos];
    if (namePos + nameLength > buffer.size())
        return std::nullopt;
    answer.name.assign(reinterpret_cast<const char*>(buffer.data() + namePos), nameLength);
    return answer;
}

} // namespace

bool IsDiscoveryRequest(std::span<const std::uint8_t> datagram)
{
    const auto looked = datagram.first(std::min(datagram.size(), kReceiveSize));
    const auto textEnd = std::find(looked.begin(), looked.end(), std::uint8_t{0});
    return std::equal(looked.begin(), textEnd, DiscoveryRequest.begin(), DiscoveryRequest.end());
}

std::optional<TCEVELDevice> ParseDiscoveryAnswer(std::span<const std::uint8_t> datagram)
{
    if (datagram.size() < kMinimumDatagram || IsDiscoveryRequest(datagram))
        return std::nullopt;
    const std::optional<DiscoveryAnswer> answer = DecodeAnswer(FillWorkBuffer(datagram));
    if (!answer)
        return std::nullopt;
    return TCEVELDevice{
        .MACAddress = MacText(answer->mac),
        .IPAddress = IpText(answer->ip),
        .TypeName = LookupDeviceType(TypeCodeKey(answer->typeCode)),
        .Version = HexByte(static_cast<std::uint8_t>(answer->version >> 8)) + "." +
                   HexByte(static_cast<std::uint8_t>(answer->version & 0xFF)),
        .DeviceName = answer->name,
    };
}

std::string EncodeDiscoveryAnswer(const DiscoveryAnswer& answer)
{
    // One length byte bounds the name.
    const std::size_t nameLength = std::min<std::size_t>(answer.name.size(), 255);
    std::string datagram(kAnswerHeader.begin(), kAnswerHeader.end());
    datagram.append(answer.mac.begin(), answer.mac.end());
    datagram.append(answer.ip.begin(), answer.ip.end());
    datagram.push_back(0); // block 1, empty
    datagram.append({4, 0, 0, 0, static_cast<char>(answer.typeCode)});
    datagram.append(
        {2, static_cast<char>(answer.version & 0xFF), static_cast<char>(answer.version >> 8)});
    datagram.push_back(static_cast<char>(nameLength));
    datagram.append(answer.name, 0, nameLength);
    return datagram;
}

} // namespace vel::core
