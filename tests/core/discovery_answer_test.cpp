/*
 * Builds discovery datagrams byte by byte and checks which ones ParseDiscoveryAnswer lists and
 * what device record it makes of them. An answer is a five-byte header, six bytes of MAC, four of
 * IP and four length-prefixed blocks, of which the second normally carries the type code, the
 * third the version and the fourth the name. Because each length moves what follows it, many tests
 * set lengths to steer where a field is read. Others cover the filter for the request text, the
 * limits of the buffer and the round trip through EncodeDiscoveryAnswer.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "core/discovery_answer.h"

namespace vel::core {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Join(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes Repeat(std::size_t count, std::uint8_t byte)
{
    return Bytes(count, byte);
}

// Serves as the first five bytes of an answer. None of them shows up in the parsed record; they
// just must not be the request.
const Bytes kHeader = {0x01, 0x02, 0x03, 0x04, 0x05};
const Bytes kRequest(DiscoveryRequest.begin(), DiscoveryRequest.end());

std::optional<TCEVELDevice> Parse(const Bytes& datagram)
{
    return ParseDiscoveryAnswer(datagram);
}

// An answer with the given length-prefixed blocks after MAC 00:11:22:AB:CD:0E and IP
// 192.168.0.20.
Bytes Answer(const Bytes& block1, const Bytes& block2, const Bytes& block3, const Bytes& name)
{
    // Sized once and copied into: growing a one-byte vector draws a false -Warray-bounds from
    // GCC 12 at -O3.
    auto withLength = [](const Bytes& block) {
        // The length goes into a single byte, so a block can have at most 255 bytes. An empty
        // block becomes one zero byte.
        Bytes out(block.size() + 1);
        out[0] = static_cast<std::uint8_t>(block.size());
        std::copy(block.begin(), block.end(), out.begin() + 1);
        return out;
    };
    return Join({kHeader,
                 {0x00, 0x11, 0x22, 0xAB, 0xCD, 0x0E},
                 {0xC0, 0xA8, 0x00, 0x14},
                 withLength(block1),
                 withLength(block2),
                 withLength(block3),
                 withLength(name)});
}

TEST(DiscoveryAnswer, WorkedExample)
{
    // Here L1 is 2, so the type code at 20+L1 is position 22, 0xF0 or 240. L3 stands at 23, the
    // version bytes 6A 01 follow with the low byte first and read 01.6A, and L4 at 26 announces a
    // five-byte name.
    const Bytes datagram = Join({kHeader,
                                 {0x00, 0x11, 0x22, 0xAB, 0xCD, 0x0E},
                                 {0xC0, 0xA8, 0x00, 0x14},
                                 {0x02, 0xAA, 0xBB},
                                 {0x04, 0x01, 0x02, 0x00, 0xF0},
                                 {0x02, 0x6A, 0x01},
                                 {0x05, 'U', 'n', 'i', 't', '1'}});
    const TCEVELDevice expected{"00:11:22:AB:CD:0E", "192.168.0.20", "ВЕЛ-500 ТН/Ф", "01.6A",
                                "Unit1"};
    EXPECT_EQ(Parse(datagram), expected);
}

TEST(DiscoveryAnswer, TextsAreFixedWidthUpperCaseHexAndPlainDecimal)
{
    const Bytes datagram = Join({kHeader,
                                 {0x0A, 0xFF, 0x00, 0x01, 0xBC, 0x7F},
                                 {0x0A, 0x00, 0xFF, 0x07},
                                 {0x00},
                                 {0x04, 0, 0, 0, 0x04},
                                 {0x02, 0x0B, 0xA0},
                                 {0x00}});
    const auto device = Parse(datagram);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->MACAddress, "0A:FF:00:01:BC:7F");
    EXPECT_EQ(device->IPAddress, "10.0.255.7");
    EXPECT_EQ(device->TypeName, "ВЕЛ-500 ГЛ");
    EXPECT_EQ(device->Version, "A0.0B");
}

struct EchoCase {
    const char* what;
    Bytes datagram;
    bool isRequest;
};

class EchoFilter : public testing::TestWithParam<EchoCase> {};

TEST_P(EchoFilter, SkipsExactlyTheRequestText)
{
    const EchoCase& c = GetParam();
    EXPECT_EQ(IsDiscoveryRequest(c.datagram), c.isRequest);
    // Rows that are not requests need at least five bytes, or they would give no device for
    // another reason.
    EXPECT_EQ(Parse(c.datagram).has_value(), !c.isRequest);
}

// The request text counts as ended at a zero byte or at the end of the datagram, so what follows a
// zero is ignored, while a following 0x07 makes it an answer. Cases are named by index because the
// descriptions hold spaces and commas, which gtest does not allow in names.
INSTANTIATE_TEST_SUITE_P(
    Cases, EchoFilter,
    testing::Values(
        EchoCase{"the request", kRequest, true},
        EchoCase{"request, zero, more bytes", Join({kRequest, {0x00, 0x11, 0x22, 0x33}}), true},
        EchoCase{"request padded with zeros to a full receive",
                 Join({kRequest, Repeat(kReceiveSize - kRequest.size(), 0)}), true},
        EchoCase{"request followed by a non-zero byte", Join({kRequest, {0x07}}), false},
        EchoCase{"first byte zero", Join({{0x00}, kRequest}), false},
        EchoCase{"four request bytes then zero", Join({{0x81, 0x88, 0x53, 0x81, 0x00}}), false},
        EchoCase{"last request byte differs", {0x81, 0x88, 0x53, 0x81, 0x02}, false}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(DiscoveryAnswer, FirstByteZeroIsParsedAsAnAnswer)
{
    // Request bytes follow a leading zero, so the request does not start at position 0 and the
    // datagram is read as a normal answer.
    const Bytes datagram = Join({{0x00, 0x81, 0x88, 0x53, 0x81},
                                 {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01},
                                 {10, 77, 1, 2},
                                 {0x00},
                                 {0x04, 0, 0, 0, 6},
                                 {0x02, 0x02, 0x01},
                                 {0x02, 'A', 'B'}});
    const TCEVELDevice expected{"DE:AD:BE:EF:00:01", "10.77.1.2", "ВЕЛ-500 ТН", "01.02", "AB"};
    EXPECT_EQ(Parse(datagram), expected);
}

TEST(DiscoveryAnswer, FiveNonRequestBytesGiveTheZeroRecord)
{
    // Positions past the end read as zero, so all lengths and the type code are 0, and code 0 has
    // a row in the type table.
    const TCEVELDevice expected{"00:00:00:00:00:00", "0.0.0.0", "ВЕЛ-500 ТН", "00.00", ""};
    EXPECT_EQ(Parse(kHeader), expected);
}

TEST(DiscoveryAnswer, DatagramsShorterThanFiveBytesAreNotListed)
{
    for (std::size_t size = 0; size < kMinimumDatagram; ++size)
        EXPECT_FALSE(Parse(Repeat(size, 0x41))) << size << " bytes";
}

TEST(DiscoveryAnswer, EmptyNameWhenItsLengthIsZero)
{
    const auto device = Parse(Answer({}, {0, 0, 0, 241}, {0x10, 0x02}, {}));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->DeviceName, "");
    EXPECT_EQ(device->TypeName, "ВЕЛ-500 ДКС");
    EXPECT_EQ(device->Version, "02.10");
}

TEST(DiscoveryAnswer, TypeCodeAndVersionAreReadPastShortBlocks)
{
    // L2 = 0 puts L3 at 17+L1 and the version right after it; the type code is still read
    // at 20+L1, here the third byte of block 3.
    const Bytes datagram = Join({kHeader,
                                 {1, 2, 3, 4, 5, 6},
                                 {1, 2, 3, 4},
                                 {0x01, 0x99}, // L1 = 1
                                 {0x00},       // L2 = 0, at 16+L1 = 17
                                 {0x03},       // L3 = 3, at 17+L1 = 18
                                 {0x34, 0x12, 0xF2},
                                 {0x01, 'N'}});
    const auto device = Parse(datagram);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->TypeName, "ВЕЛ-500 ГЛ-Р"); // position 21 = 0xF2
    EXPECT_EQ(device->Version, "12.34");
    EXPECT_EQ(device->DeviceName, "N");

    // L3 = 0: the version is the two bytes after L3, which are also L4 and the name.
    const auto shortVersion = Parse(Answer({}, {0, 0, 0, 4}, {}, {'x'}));
    ASSERT_TRUE(shortVersion);
    // L4 is 0x01 at position 22 and 'x' is 0x78 at 23; with the low byte first that reads 78.01.
    EXPECT_EQ(shortVersion->Version, "78.01");
    EXPECT_EQ(shortVersion->DeviceName, "x");
}

TEST(DiscoveryAnswer, NameBytesAreTakenAsTheyAre)
{
    const Bytes name = {0xD0, 0x91, 0xFF, 0x01, 0x7F, '\t'};
    const auto device = Parse(Answer({}, {0, 0, 0, 0}, {0, 0}, name));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->DeviceName, std::string(name.begin(), name.end()));
}

TEST(DiscoveryAnswer, NamePastTheDatagramEndReadsAsZeros)
{
    Bytes datagram = Answer({}, {0, 0, 0, 0}, {0, 0}, {'a', 'b', 'c'});
    // Three name bytes end the datagram, so L4 is the fourth byte from the end.
    datagram[datagram.size() - 4] = 6; // L4 says six bytes, three were sent
    const auto device = Parse(datagram);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->DeviceName, std::string("abc\0\0\0", 6));
}

// With L1 = L2 = L3 = 255 the name starts at 784, so 241 bytes end exactly at position 1024,
// the last one of the work buffer.
Bytes LongestLayout(std::uint8_t nameLength, std::size_t datagramSize)
{
    // The first three lengths stand at 15, 271 and 527, and L4 at 783. The ten 0x11 bytes take the
    // place of MAC and IP.
    Bytes datagram = Join({kHeader,
                           Repeat(10, 0x11),
                           {255},
                           Repeat(255, 0x22),
                           {255},
                           Repeat(255, 0x33),
                           {255},
                           Repeat(255, 0x44),
                           {nameLength}});
    // Pads with n from position 784 on; a size below 784 would cut off L4.
    datagram.resize(datagramSize, 'n');
    return datagram;
}

TEST(DiscoveryAnswer, NameEndingAtTheLastBufferPositionIsListed)
{
    const auto device = Parse(LongestLayout(241, kReceiveSize));
    ASSERT_TRUE(device);
    // Position 1024 lies beyond a receive and always reads as zero.
    EXPECT_EQ(device->DeviceName, std::string(240, 'n') + std::string(1, '\0'));
}

TEST(DiscoveryAnswer, AnswerReadBeyondTheWorkBufferIsNotListed)
{
    // 242 bytes from 784 would reach position 1025, one past the buffer. The answer is dropped
    // whole, not shortened, and the number of bytes received makes no difference.
    for (const std::uint8_t length : {242, 255})
        for (const std::size_t size : {std::size_t{800}, kReceiveSize, std::size_t{1500}})
            EXPECT_FALSE(Parse(LongestLayout(length, size)))
                << "L4 " << int(length) << ", " << size << " bytes";
}

TEST(DiscoveryAnswer, BytesBeyondOneReceiveAreIgnored)
{
    // Position 1024 holds an n in this datagram, yet the name still ends in a zero because nothing
    // after the first 1024 bytes is taken over.
    Bytes datagram = LongestLayout(241, 2000);
    const auto device = Parse(datagram);
    ASSERT_TRUE(device);
    EXPECT_EQ(device->DeviceName, std::string(240, 'n') + std::string(1, '\0'));
}

TEST(DiscoveryAnswer, UnknownTypeCodesAreListedWithAnEmptyTypeName)
{
    for (const std::uint8_t code : {1, 5, 243, 255}) {
        const auto device = Parse(Answer({}, {0, 0, 0, code}, {0, 0}, {'u'}));
        ASSERT_TRUE(device) << int(code);
        EXPECT_EQ(device->TypeName, "") << int(code);
    }
}

TEST(DiscoveryAnswer, EncodedAnswerParsesBackToItsFields)
{
    // The version is one number whose high byte is shown first, so 0x016A becomes 01.6A.
    const DiscoveryAnswer answer{.mac = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E},
                                 .ip = {10, 77, 1, 2},
                                 .typeCode = 242,
                                 .version = 0x016A,
                                 .name = "Зал 1"};
    const std::string datagram = EncodeDiscoveryAnswer(answer);
    const Bytes bytes(datagram.begin(), datagram.end());
    // An encoded answer must not begin like the request, or it would be skipped as an echo.
    EXPECT_FALSE(IsDiscoveryRequest(bytes));
    const TCEVELDevice expected{"00:1A:2B:3C:4D:5E", "10.77.1.2", "ВЕЛ-500 ГЛ-Р", "01.6A", "Зал 1"};
    EXPECT_EQ(Parse(bytes), expected);
}

TEST(DiscoveryAnswer, EncodedNameIsCutToWhatOneLengthByteHolds)
{
    DiscoveryAnswer answer;
    // Casting 300 to a byte would give 44, so the name has to be cut to 255 bytes before its
    // length is written.
    answer.name = std::string(300, 'z');
    const std::string datagram = EncodeDiscoveryAnswer(answer);
    const auto device = Parse(Bytes(datagram.begin(), datagram.end()));
    ASSERT_TRUE(device);
    EXPECT_EQ(device->DeviceName, std::string(255, 'z'));
}

} // namespace
} // namespace vel::core
