/*
 * Checks how AddTarget turns one text into targets, with a table of accepted forms and a list of
 * refused ones. An accepted text yields nullopt and fills exactly one of three places: the named
 * addresses, the swept ones or the search flag. A refused text yields a message that quotes it and
 * leaves both address lists empty.
 */
#include <gtest/gtest.h>

#include "site/targets.h"

namespace vel::site {
namespace {

struct TargetCase {
    const char* text;
    std::vector<std::string> named;
    std::vector<std::string> swept; // first and last, and the count below
    std::size_t sweptCount;
    bool search;
};

std::vector<std::string> Texts(const std::vector<std::uint32_t>& addresses)
{
    std::vector<std::string> texts;
    for (const std::uint32_t a : addresses)
        texts.push_back(AddressText(a));
    return texts;
}

TEST(Targets, EachFormGivesItsAddresses)
{
    const std::vector<TargetCase> cases = {
        {"10.0.0.5", {"10.0.0.5"}, {}, 0, false},
        {"010.000.000.005", {"10.0.0.5"}, {}, 0, false},
        {"discover", {}, {}, 0, true},
        {"10.0.0.5-10.0.0.40", {}, {"10.0.0.5", "10.0.0.40"}, 36, false},
        {"10.0.0.7-10.0.0.7", {}, {"10.0.0.7", "10.0.0.7"}, 1, false},
        {"10.0.0.250-10.0.1.2", {}, {"10.0.0.250", "10.0.1.2"}, 9, false},
        {"10.0.1.0/24", {}, {"10.0.1.1", "10.0.1.254"}, 254, false},
        {"10.0.1.77/24", {}, {"10.0.1.1", "10.0.1.254"}, 254, false},
        {"10.0.1.8/30", {}, {"10.0.1.9", "10.0.1.10"}, 2, false},
        {"10.0.1.8/31", {}, {"10.0.1.8", "10.0.1.9"}, 2, false},
        {"10.0.1.8/32", {}, {"10.0.1.8", "10.0.1.8"}, 1, false},
        {"10.0.0.0/16", {}, {"10.0.0.1", "10.0.255.254"}, 65534, false},
    };
    for (const TargetCase& c : cases) {
        SCOPED_TRACE(c.text);
        Targets targets;
        ASSERT_EQ(AddTarget(c.text, targets), std::nullopt);
        EXPECT_EQ(Texts(targets.named), c.named);
        // Has to be an ASSERT: front() and back() below are undefined on an empty list.
        ASSERT_EQ(targets.swept.size(), c.sweptCount);
        if (c.sweptCount > 0) {
            EXPECT_EQ(AddressText(targets.swept.front()), c.swept[0]);
            EXPECT_EQ(AddressText(targets.swept.back()), c.swept[1]);
        }
        EXPECT_EQ(targets.search, c.search);
    }
}

TEST(Targets, RefusesWhatTheAddressRuleRefuses)
{
    // The last range spans 65537 addresses, just above the 65534 that the accepted /16 gives.
    for (const char* text : {"", "10.0.0", "10.0.0.256", " 10.0.0.5", "10.0.0.5 ", "224.0.0.1",
                             "host.example", "10.0.0.9-10.0.0.5", "10.0.0.5-", "-10.0.0.5",
                             "10.0.0.5-224.0.0.1", "10.0.1.0/", "10.0.1.0/33", "10.0.1.0/-1",
                             "10.0.1.0/2x", "10.0.0.0/15", "Discover", "10.0.0.1-10.1.0.1"}) {
        SCOPED_TRACE(text);
        Targets targets;
        const std::optional<std::string> refusal = AddTarget(text, targets);
        ASSERT_NE(refusal, std::nullopt);
        EXPECT_NE(refusal->find(text), std::string::npos) << *refusal;
        EXPECT_TRUE(targets.named.empty());
        EXPECT_TRUE(targets.swept.empty());
    }
}

} // namespace
} // namespace vel::site
