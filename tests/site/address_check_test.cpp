#include <chrono>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "site/address_check.h"
#include "site/targets.h"
#include "support/probe_double.h"
#include "support/test_socket.h"

// The check every writer runs before a unit gets a new address, against a probe double, and
// the network probe itself. The suite runs in a network namespace of its own (as every suite
// does): the probe's packets to 198.51.100.x go to a veth pair of that namespace whose far end
// has no address, as if every host there were switched off.
namespace vel::site {
namespace {

using namespace std::chrono_literals;

std::uint32_t Address(const char* text)
{
    return *AddressNumber(text);
}

using test::ProbeDouble;

TEST(AddressCheck, KnownUnitsFirstThenOneProbeOfTheRest)
{
    ProbeDouble probe;
    probe.answers[Address("10.0.0.7")] = {.port = 65480, .echo = false};
    probe.answers[Address("10.0.0.8")] = {.port = 0, .echo = true};
    const std::map<std::uint32_t, std::string> known = {{Address("10.0.0.5"), "MAC 00:11"}};
    const struct {
        AddressMove move;
        std::optional<std::string> knownUnit;
        ProbeAnswer answer;
    } cases[] = {
        // Automatic addressing, or an address the unit holds already, is no move.
        {{.own = Address("10.0.0.2"), .reachedAt = Address("10.0.0.2"), .to = 0}, {}, {}},
        {{.own = Address("10.0.0.7"), .reachedAt = Address("10.0.0.3"), .to = Address("10.0.0.7")},
         {},
         {}},
        {{.own = Address("10.0.0.4"), .reachedAt = Address("10.0.0.7"), .to = Address("10.0.0.7")},
         {},
         {}},
        {{.own = Address("10.0.0.2"), .reachedAt = Address("10.0.0.2"), .to = Address("10.0.0.5")},
         "MAC 00:11",
         {}},
        {{.own = Address("10.0.0.2"), .reachedAt = Address("10.0.0.2"), .to = Address("10.0.0.7")},
         {},
         {.port = 65480, .echo = false}},
        {{.own = Address("10.0.0.2"), .reachedAt = Address("10.0.0.2"), .to = Address("10.0.0.8")},
         {},
         {.port = 0, .echo = true}},
        {{.own = Address("10.0.0.2"), .reachedAt = Address("10.0.0.2"), .to = Address("10.0.0.9")},
         {},
         {}},
    };
    std::vector<AddressMove> moves;
    for (const auto& c : cases)
        moves.push_back(c.move);
    const AddressCheck check = CheckAddressesFree(moves, known, probe);
    ASSERT_EQ(check.holders.size(), moves.size());
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const bool held = cases[i].knownUnit || cases[i].answer.InUse();
        ASSERT_EQ(check.holders[i].has_value(), held) << "move " << i;
        if (!held)
            continue;
        EXPECT_EQ(check.holders[i]->address, moves[i].to);
        EXPECT_EQ(check.holders[i]->knownUnit, cases[i].knownUnit) << "move " << i;
        EXPECT_EQ(check.holders[i]->answer.port, cases[i].answer.port) << "move " << i;
        EXPECT_EQ(check.holders[i]->answer.echo, cases[i].answer.echo) << "move " << i;
    }
    EXPECT_FALSE(check.AllFree());
    // One probe, of the addresses no known unit holds.
    ASSERT_EQ(probe.asked.size(), 1U);
    EXPECT_EQ(probe.asked[0], (std::vector<std::uint32_t>{Address("10.0.0.7"), Address("10.0.0.8"),
                                                          Address("10.0.0.9")}));
}

TEST(AddressCheck, NothingToProbeAsksNothing)
{
    ProbeDouble probe;
    const AddressCheck check = CheckAddressesFree(
        {{.own = Address("10.0.0.2"), .reachedAt = Address("10.0.0.2"), .to = 0}}, {}, probe);
    EXPECT_TRUE(check.AllFree());
    EXPECT_TRUE(probe.asked.empty());
}

TEST(AddressCheck, ReasonsNameWhatHoldsTheAddress)
{
    const struct {
        AddressHolder holder;
        std::string reason;
    } cases[] = {
        {{.address = Address("10.0.0.7"), .knownUnit = {}, .answer = {.port = 80, .echo = true}},
         "10.0.0.7 is in use (answers on port 80)"},
        {{.address = Address("10.0.0.7"), .knownUnit = {}, .answer = {.port = 0, .echo = true}},
         "10.0.0.7 is in use (answers ICMP echo)"},
        {{.address = Address("10.0.0.7"), .knownUnit = "MAC 00:11", .answer = {}},
         "10.0.0.7 is in use (MAC 00:11)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AddressInUseReason(c.holder), c.reason);
}

// The network probe runs only where the suite has a network namespace of its own (Linux): a
// Windows build, run under Wine in the machine's own namespace, would send beyond loopback.
#ifdef __linux__
// The probe on this suite's own namespace: loopback, where a listener accepts and every other
// port refuses, and a link where nothing answers.
class NetworkProbe : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_silentNetwork =
            std::system("ip link add velprobe0 type veth peer name velprobe1 && "
                        "ip addr add 198.51.100.1/24 dev velprobe0 && ip link set velprobe0 up && "
                        "ip link set velprobe1 up") == 0;
    }

    static inline bool s_silentNetwork = false;
};

TEST_F(NetworkProbe, ConnectedOrRefusedIsInUseAndSilenceIsFree)
{
    test::TestSocket unit = test::TestSocket::Tcp();
    ASSERT_TRUE(unit.Listen("127.0.98.1", 65480, 8));
    // Nothing listens on 127.0.98.2: both ports refuse.
    std::vector<std::uint32_t> addresses = {Address("127.0.98.1"), Address("127.0.98.2")};
    if (s_silentNetwork)
        addresses.push_back(Address("198.51.100.7"));
    // An unreachable network answers at once, and is free.
    addresses.push_back(Address("203.0.113.9"));

    NetworkAddressProbe probe(1000ms);
    const ProbeReport report = probe.Probe(addresses);
    ASSERT_EQ(report.answers.size(), addresses.size());
    EXPECT_EQ(report.answers[0].port, 65480);
    EXPECT_EQ(report.answers[1].port, 65480);
    for (std::size_t i = 2; i < addresses.size(); ++i)
        EXPECT_FALSE(report.answers[i].InUse()) << AddressText(addresses[i]);
}

TEST_F(NetworkProbe, ManySilentAddressesTakeOneTimeoutTogether)
{
    if (!s_silentNetwork)
        GTEST_SKIP() << "no veth pair could be made in the suite's namespace";
    std::vector<std::uint32_t> addresses;
    for (std::uint32_t host = 2; host < 202; ++host)
        addresses.push_back(Address("198.51.100.0") + host);
    NetworkAddressProbe probe(1000ms);
    const auto start = std::chrono::steady_clock::now();
    const ProbeReport report = probe.Probe(addresses);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 900ms);
    // One time-out for all of them, not one each; the bound leaves room for a loaded machine.
    EXPECT_LT(took, 5s);
    for (const ProbeAnswer& answer : report.answers)
        EXPECT_FALSE(answer.InUse());
}

TEST_F(NetworkProbe, EchoIsAnsweredWhereTheSystemAllowsIt)
{
    // This namespace's own setting: groups allowed to send an echo without privileges.
    std::ofstream("/proc/sys/net/ipv4/ping_group_range") << "1 0";
    NetworkAddressProbe probe(300ms);
    EXPECT_TRUE(probe.Probe({Address("127.0.98.3")}).echoUnavailable);

    std::ofstream range("/proc/sys/net/ipv4/ping_group_range");
    range << "0 2147483647";
    range.close();
    if (!range)
        GTEST_SKIP() << "ping_group_range cannot be set in this namespace";
    const ProbeReport report = probe.Probe({Address("127.0.98.3")});
    EXPECT_FALSE(report.echoUnavailable);
    ASSERT_EQ(report.answers.size(), 1U);
    EXPECT_TRUE(report.answers[0].echo);
}

#endif

} // namespace
} // namespace vel::site
