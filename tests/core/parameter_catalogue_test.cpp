/*
 * Holds the catalogue's read order to a hand-written copy, so that an entry which is renamed,
 * moved or dropped fails here. Names are first compared position by position, then each entry's
 * way of being read is checked against a set of list names. Last, the address groups, the slots
 * and the single named parameters are looked up among the read names.
 */
#include "core/parameter_catalogue.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace vel::core::catalogue {
namespace {

// The read-out's lines as units number them, written out independently of the catalogue.
const std::vector<std::string_view> kExpectedOrder = {
    "VELTYPE", "B277b7", "B0",    "B1",   "B2",   "B3",    "N8B0", "N8B1", "N8B2",  "N8B3", "B4",
    "B5",      "B6",     "B7",    "S700", "S800", "S900",  "B244", "B486", "B505",  "B527", "S944",
    "W511",    "B528",   "S1042", "W513", "B529", "S1140", "W515", "B530", "S1238", "W517", "B531",
    "B469",    "B470",   "B471",  "B472", "W519", "B532",  "B473", "B474", "B475",  "B476", "W521",
    "B533",    "B477",   "B478",  "B479", "B480", "W523",  "B534", "B481", "B482",  "B483", "B484",
    "W525",    "B64",    "B65",   "B66",  "B67",  "S98",   "S444", "S462",
};

// The names that must be read as ReadBy::Select; a further one needs its name here and a higher
// count in the second test.
const std::set<std::string_view> kSelectNames = {"B486", "B505", "B527", "B528", "B529",
                                                 "B530", "B531", "B532", "B533", "B534"};

TEST(ParameterCatalogue, ReadOrderNamesEveryLineInPlace)
{
    ASSERT_EQ(kExpectedOrder.size(), 63u);
    // Asserted rather than expected: the loop indexes both tables with one i and would run past
    // the end of the shorter one.
    ASSERT_EQ(kReadOrder.size(), kExpectedOrder.size());
    for (std::size_t i = 0; i < kReadOrder.size(); ++i)
        EXPECT_EQ(kReadOrder[i].name, kExpectedOrder[i]) << "position " << i + 1;
}

TEST(ParameterCatalogue, KindFirstThenTenListsAndFiftyTwoFields)
{
    EXPECT_EQ(kReadOrder.front().name, kVelType);
    EXPECT_EQ(kReadOrder.front().by, ReadBy::StatusPage);
    int selects = 0;
    int inputs = 0;
    std::set<std::string_view> seen;
    // Starts at 1 because entry 0 is the kind, checked above. The other 62 entries split into 10
    // lists and 52 fields.
    for (std::size_t i = 1; i < kReadOrder.size(); ++i) {
        const ReadEntry& entry = kReadOrder[i];
        EXPECT_FALSE(entry.name.empty()) << "position " << i + 1;
        EXPECT_TRUE(seen.insert(entry.name).second) << entry.name << " twice";
        EXPECT_NE(entry.by, ReadBy::StatusPage) << entry.name;
        // Compares two booleans, so it fails both for a listed name read another way and for an
        // unlisted name read as a list.
        EXPECT_EQ(entry.by == ReadBy::Select, kSelectNames.count(entry.name) == 1) << entry.name;
        (entry.by == ReadBy::Select ? selects : inputs) += 1;
    }
    EXPECT_EQ(selects, 10);
    EXPECT_EQ(inputs, 52);
}

TEST(ParameterCatalogue, GroupsAndSlotsAreReadNames)
{
    std::set<std::string_view> read;
    for (const auto& entry : kReadOrder)
        read.insert(entry.name);
    for (const auto& group : {kOwnAddress, kMask, kGateway, kDns}) {
        for (const auto name : group)
            EXPECT_EQ(read.count(name), 1u) << name;
    }
    for (const auto& slot : {kSlot1, kSlot2}) {
        EXPECT_EQ(read.count(slot.mode), 1u) << slot.mode;
        EXPECT_EQ(read.count(slot.address), 1u) << slot.address;
        EXPECT_EQ(read.count(slot.port), 1u) << slot.port;
    }
    for (const auto name : {kSonicIp, kFirstStream, kStream, kThirdStream, kVolume, kDhcpName,
                            kDhcpNameCopy, kSnmpLocation, kCentralFlag, kBitrate})
        EXPECT_EQ(read.count(name), 1u) << name;
}

} // namespace
} // namespace vel::core::catalogue
