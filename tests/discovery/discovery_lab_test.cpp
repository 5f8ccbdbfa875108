// Discovery over real sockets in private lab LANs. Each suite needs its own setting:
// Lab*        in the tool namespace of a lab with three units (VEL_LAB_ENV),
// NoRouteLab* in the tool namespace of a lab without a default route (VEL_LAB_ENV),
// NoNetwork*  in a fresh namespace that has nothing but a loopback interface.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <net/if.h>

#include "core/discovery_answer.h"
#include "discovery/discovery_exchange.h"
#include "discovery/local_addresses.h"
#include "discovery/udp_listener.h"
#include "support/child_process.h"
#include "support/lab_support.h"
#include "support/netns_guard.h"

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using core::DiscoveryAnswer;
using core::DiscoveryRequest;
using discovery::SendDiscoveryRequest;
using discovery::TCEUDPThrd;

// The request as Bytes, so that received datagrams can be compared with it directly.
const Bytes kRequestBytes(core::DiscoveryRequest.begin(), core::DiscoveryRequest.end());
// A stop is noticed within this, even on a loaded machine; a listener that waited for the
// next datagram or for the whole burst would miss it.
constexpr auto kStopBound = 1s;

// Unit n (1..250): MAC 00:1A:2B:00:00:nn, IP 10.77.1.n+1, the given type code.
core::DiscoveryAnswer UnitAnswer(int n, std::uint8_t typeCode = 240, std::string name = "")
{
    core::DiscoveryAnswer answer;
    // The number is spread over the last two MAC bytes, so it stays unique beyond 250: unit 1000
    // ends in 03:E8. The last IP byte wraps instead, and unit 1000 gets 1001 mod 256 = 233, the
    // same as unit 232.
    answer.mac = {0x00,
                  0x1A,
                  0x2B,
                  0x00,
                  static_cast<std::uint8_t>(n >> 8),
                  static_cast<std::uint8_t>(n & 0xFF)};
    answer.ip = {10, 77, 1, static_cast<std::uint8_t>(n + 1)};
    answer.typeCode = typeCode;
    // Listed as "01.6A": the high byte, a dot and the low byte, both in hex.
    answer.version = 0x016A;
    // An empty name selects the default, so this helper cannot build an answer without a name.
    answer.name = name.empty() ? "Unit" + std::to_string(n) : std::move(name);
    return answer;
}

// Wraps the send as a callable without arguments, the form in which Search takes the action that
// sets off the answers.
void SendRequest()
{
    SendDiscoveryRequest(core::DiscoveryRequest);
}

// Waits (bounded) until the unit has received `count` datagrams, then a little longer so
// that extra ones would show.
std::vector<AnsweringUnit::Received> ReceivedBy(const AnsweringUnit& unit, std::size_t count)
{
    // At most 200 rounds of 5 ms, about one second. A unit that gets fewer datagrams makes the
    // caller's count check fail instead of hanging the test.
    for (int i = 0; i < 200 && unit.ReceivedDatagrams().size() < count; ++i)
        std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(100ms);
    return unit.ReceivedDatagrams();
}

// Returns the reason to skip, or an empty string when the suite may run. The missing lab is tested
// first, so that a plain run without a lab names the variable to set.
std::string ForeignRefusalOrMissing(const std::optional<LabEnv>& lab, const char* variable)
{
    if (!lab)
        return std::string("no lab: ") + variable + " does not name a lab state file";
    return ForeignInterfaceRefusal();
}

// Loads the lab for each test and skips it when the setting is not the right one. A skip or a
// failed assertion in SetUp keeps the test body from running, so the bodies use m_lab without
// checking it again.
class LabDiscovery : public testing::Test {
protected:
    void SetUp() override
    {
        m_lab = LoadLabEnv("VEL_LAB_ENV");
        if (const std::string why = ForeignRefusalOrMissing(m_lab, "VEL_LAB_ENV"); !why.empty())
            GTEST_SKIP() << why;
        // The tests address units 0 to 2, and Unit() would throw from at() for a missing one.
        ASSERT_GE(m_lab->unitNamespaces.size(), 3u);
    }
    const std::string& Unit(std::size_t i) const { return m_lab->unitNamespaces.at(i); }

    std::optional<LabEnv> m_lab;
};

TEST_F(LabDiscovery, LocalAddressesAreTheWildcardThenTheLabAddress)
{
    EXPECT_EQ(discovery::GetLocalIPAddresses(),
              (std::vector<std::string>{"0.0.0.0", m_lab->toolAddress}));
}

TEST_F(LabDiscovery, RequestIsBroadcastOncePerLocalAddress)
{
    // With an empty answer list the units only record what reaches them.
    const AnsweringUnit first(Unit(0), {});
    const AnsweringUnit second(Unit(1), {});
    SendRequest();
    for (const AnsweringUnit* unit : {&first, &second}) {
        // Two datagrams: one sent for the wildcard entry and one for the lab address. Both carry
        // the lab address as source, since the system picks it for a socket bound to the wildcard.
        const auto received = ReceivedBy(*unit, 2);
        ASSERT_EQ(received.size(), 2u);
        for (const auto& datagram : received) {
            EXPECT_EQ(datagram.bytes, kRequestBytes);
            EXPECT_EQ(datagram.from, m_lab->toolAddress);
        }
    }
}

TEST_F(LabDiscovery, OwnRequestReachesTheListeningPortButIsNotListed)
{
    asio::io_context io;
    // A second socket on the listening port sees what the listener sees.
    asio::ip::udp::socket watcher(io, asio::ip::udp::v4());
    // Has to be set before bind; without it the watcher would hold the port alone and the listener
    // could not bind.
    watcher.set_option(asio::ip::udp::socket::reuse_address(true));
    watcher.bind({asio::ip::address_v4::any(), core::kDiscoveryPort});

    const SearchResult result = Search(SendRequest, 300ms);
    EXPECT_TRUE(result.ended);
    EXPECT_TRUE(result.records.empty());

    // Switched only after the search, when the datagrams are already queued. The loop below then
    // ends with an error on the empty queue instead of blocking.
    watcher.non_blocking(true);
    std::size_t requests = 0;
    std::array<std::uint8_t, 64> buffer{};
    asio::error_code error;
    // The bound lies well above the two requests expected, so extra ones would still be counted.
    for (int i = 0; i < 16; ++i) {
        const std::size_t size = watcher.receive(asio::buffer(buffer), 0, error);
        if (error)
            break;
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + static_cast<long>(size)), kRequestBytes);
        ++requests;
    }
    EXPECT_EQ(requests, 2u);
}

TEST_F(LabDiscovery, UnitAnsweringEachRequestIsHandedOverForEachAnswer)
{
    const AnsweringUnit unit(Unit(0), {AnswerBytes(UnitAnswer(1))});
    const SearchResult result = Search(SendRequest, 500ms);
    // Unit 1 has the address ending in 2, and type code 240 gives the type name.
    const core::TCEVELDevice expected{"00:1A:2B:00:00:01", "10.77.1.2", "ВЕЛ-500 ТН/Ф", "01.6A",
                                      "Unit1"};
    // The listener hands over every answer; repeats are dropped by whoever lists them.
    EXPECT_EQ(result.records, (std::vector<core::TCEVELDevice>{expected, expected}));
}

TEST_F(LabDiscovery, BroadcastAnswersAreListed)
{
    // The answers go to the broadcast address instead of the sender of the request; type code 4
    // gives the other type name.
    const AnsweringUnit unit(Unit(1), {AnswerBytes(UnitAnswer(2, 4))},
                             AnsweringUnit::Reply::Broadcast);
    const SearchResult result = Search(SendRequest, 500ms);
    const core::TCEVELDevice expected{"00:1A:2B:00:00:02", "10.77.1.3", "ВЕЛ-500 ГЛ", "01.6A",
                                      "Unit2"};
    EXPECT_EQ(result.records, (std::vector<core::TCEVELDevice>{expected, expected}));
}

TEST_F(LabDiscovery, UnknownTypeCodeIsListedWithAnEmptyTypeName)
{
    // Type code 243 has no name. The record must still come through with its other fields filled,
    // not be dropped.
    const AnsweringUnit unit(Unit(2), {AnswerBytes(UnitAnswer(3, 243))});
    const SearchResult result = Search(SendRequest, 500ms);
    ASSERT_FALSE(result.records.empty());
    EXPECT_EQ(result.records.front().TypeName, "");
    EXPECT_EQ(result.records.front().MACAddress, "00:1A:2B:00:00:03");
}

TEST_F(LabDiscovery, MalformedDatagramsDoNotHideLaterAnswers)
{
    // The longest layout: L1 = L2 = L3 = 255 put the name at 784; 242 name bytes would end
    // beyond the work buffer, 241 end on its last (always zero) position.
    auto longest = [](std::uint8_t nameLength, std::size_t size) {
        // The 15 bytes at the front and three blocks of 1 + 255 bytes make 783, so the name length
        // sits at 783 and the name starts at 784. The final resize fills from there to the wanted
        // size with 'n'.
        Bytes datagram = {1, 2, 3, 4, 5};
        datagram.resize(15, 0x11);
        for (int block = 0; block < 3; ++block) {
            datagram.push_back(255);
            datagram.resize(datagram.size() + 255, 0x22);
        }
        datagram.push_back(nameLength);
        datagram.resize(size, 'n');
        return datagram;
    };
    // Bad datagrams stand between good ones, so a listener that gave up or kept stale state after
    // one of them would lose or spoil a later record. Five of the ten give a record: units 11, 12
    // and 13, the five-byte datagram and the last one. The too short ones, the empty one, the
    // request itself and the name of 242 bytes give none.
    const std::vector<Bytes> datagrams = {
        {0x81, 0x88, 0x53},
        AnswerBytes(UnitAnswer(11)),
        longest(242, 1024),
        AnswerBytes(UnitAnswer(12)),
        kRequestBytes,
        {0x81, 0x88, 0x53, 0x81, 0x01, 0x00, 0x41, 0x42},
        AnswerBytes(UnitAnswer(13)),
        {},
        {0x10, 0x20, 0x30, 0x40, 0x50},
        longest(241, 1500),
    };
    const SearchResult result = Search([&] { SendToTool(*m_lab, Unit(2), datagrams); }, 1000ms, 5);
    ASSERT_EQ(result.records.size(), 5u);
    EXPECT_EQ(result.records[0].DeviceName, "Unit11");
    EXPECT_EQ(result.records[1].DeviceName, "Unit12");
    EXPECT_EQ(result.records[2].DeviceName, "Unit13");
    // The five-byte datagram is accepted with every field read as zero. Bytes left over from an
    // earlier, longer datagram would show up here.
    const core::TCEVELDevice zeros{"00:00:00:00:00:00", "0.0.0.0", "ВЕЛ-500 ТН", "00.00", ""};
    EXPECT_EQ(result.records[3], zeros);
    // The name covers positions 784 to 1024. Positions 784 to 1023 hold the 240 received 'n' bytes
    // and position 1024 is the closing zero, which stays part of the name; the rest of the 1500
    // bytes is cut off.
    EXPECT_EQ(result.records[4].DeviceName, std::string(240, 'n') + std::string(1, '\0'));
}

TEST_F(LabDiscovery, ThousandUnitsAnsweringInOneBurstAreAllListed)
{
    constexpr int kUnits = 1000;
    std::vector<Bytes> answers;
    for (int n = 1; n <= kUnits; ++n)
        answers.push_back(AnswerBytes(UnitAnswer(n)));
    // The unit sends the whole list for each request it receives, so the two requests bring 2000
    // datagrams.
    const AnsweringUnit burst(Unit(0), answers);
    // Two requests go out, so every answer comes twice.
    const SearchResult result = Search(SendRequest, 2000ms, 2 * kUnits);
    std::set<std::string> macs;
    for (const core::TCEVELDevice& device : result.records)
        macs.insert(device.MACAddress);
    std::cout << "[ figure   ] " << macs.size() << " of " << kUnits << " units listed, "
              << result.records.size() << " answers handed over, last after "
              << result.lastRecordAt.count() / 1000.0 << " ms\n";
    // Units are counted by MAC because the addresses repeat in this range. The set folds the two
    // answers of a unit into one, while the record count below also shows a single lost datagram.
    EXPECT_EQ(macs.size(), std::size_t{kUnits});
    EXPECT_EQ(result.records.size(), std::size_t{2 * kUnits});
    EXPECT_LT(result.lastRecordAt, 2000ms);
}

// How soon, in figures: bench_discovery_stop (scripts/bench-discovery.sh).
TEST_F(LabDiscovery, IdleListenerNoticesAStopWithoutWaitingForADatagram)
{
    for (int run = 0; run < 5; ++run) {
        // Nothing is sent, so no datagram can wake the listener; it has to notice the stop by
        // itself.
        const SearchResult result = Search([] {}, 15ms);
        ASSERT_TRUE(result.ended);
        EXPECT_LE(result.stopLatency, kStopBound);
    }
}

TEST_F(LabDiscovery, StopDuringABurstEndsAfterTheCurrentHandOver)
{
    std::vector<Bytes> answers;
    for (int n = 1; n <= 1000; ++n)
        answers.push_back(AnswerBytes(UnitAnswer(n)));
    // The unit sends straight to the tool without a request, so each answer comes once. The search
    // is stopped at 100 records while the rest of the burst is still arriving or queued.
    const SearchResult result = Search([&] { SendToTool(*m_lab, Unit(1), answers); }, 2000ms, 100);
    ASSERT_TRUE(result.ended);
    EXPECT_GE(result.records.size(), 100u);
    // The upper bound is what proves the stop: records handed over between the stop request and
    // its effect are allowed, but not all 1000.
    EXPECT_LT(result.records.size(), 1000u) << "the listener drained the burst before stopping";
    EXPECT_LE(result.stopLatency, kStopBound);
}

TEST_F(LabDiscovery, BindFailureEndsTheRunSilently)
{
    asio::io_context io;
    // Held without address reuse, the port cannot be shared.
    asio::ip::udp::socket holder(io, asio::ip::udp::v4());
    holder.bind({asio::ip::address_v4::any(), core::kDiscoveryPort});

    int handedOver = 0;
    TCEUDPThrd listener([&](const core::TCEVELDevice&) { ++handedOver; });
    // The failed bind is known as soon as the constructor returns, and a wait of 0 ms already
    // finds the run ended. No exception is raised; the caller has to ask BindFailed.
    EXPECT_TRUE(listener.BindFailed());
    EXPECT_TRUE(listener.WaitFor(0ms));
    EXPECT_EQ(listener.ReceiveBufferGranted(), 0);
    // Join has to return even though the run ended at its start. After it the plain counter can be
    // read without a race.
    listener.Join();
    EXPECT_EQ(handedOver, 0);
}

TEST_F(LabDiscovery, ReceiveBufferIsWhatTheSystemGrantsForTheRequest)
{
    long rmemMax = 0;
    // Linux caps a requested receive buffer at rmem_max: with a limit of 212992 and a larger
    // request, 212992 is expected. The kernel itself reports double the value it was set to, so
    // the figure compared here is the undoubled one.
    std::ifstream("/proc/sys/net/core/rmem_max") >> rmemMax;
    ASSERT_GT(rmemMax, 0);
    TCEUDPThrd listener([](const core::TCEVELDevice&) {});
    ASSERT_FALSE(listener.BindFailed());
    std::cout << "[ figure   ] receive buffer granted: " << listener.ReceiveBufferGranted()
              << " bytes (rmem_max " << rmemMax << ")\n";
    EXPECT_EQ(listener.ReceiveBufferGranted(),
              std::min<long>(TCEUDPThrd::kReceiveBufferRequest, rmemMax));
}

#ifdef VEL_WITH_VELCTL
// Runs the tool as a separate process in the same namespace, with 20 s as the limit. The arguments
// are passed as a list, so an empty string stays an argument of its own.
ProcessResult Velctl(const std::vector<std::string>& args)
{
    std::vector<std::string> argv{ProgramPath("velctl")};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, 20s);
}

// The columns are IP address, MAC address, type name, version and device name, separated by tabs.
constexpr const char* kUnit1Line = "10.77.1.2\t00:1A:2B:00:00:01\tВЕЛ-500 ТН/Ф\t01.6A\tUnit1\n";

TEST_F(LabDiscovery, VelctlPrintsEachUnitOnceWithItsNameBytes)
{
    const AnsweringUnit first(Unit(0), {AnswerBytes(UnitAnswer(1))});
    // The name mixes valid UTF-8, a byte that is never valid in UTF-8 and a control byte, to show
    // that only the last is rewritten.
    const AnsweringUnit second(Unit(1), {AnswerBytes(UnitAnswer(2, 0, "Зал \xFF\x01"))});
    const auto begin = std::chrono::steady_clock::now();
    const ProcessResult run = Velctl({"discover", "--seconds", "1"});
    const auto took = std::chrono::steady_clock::now() - begin;
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // Control bytes are escaped; other bytes, valid UTF-8 or not, stay as they came.
    const std::string second_line =
        "10.77.1.3\t00:1A:2B:00:00:02\tВЕЛ-500 ТН\t01.6A\tЗал \xFF\\x01\n";
    // The two units answer independently, so either may be listed first.
    EXPECT_TRUE(run.out == kUnit1Line + second_line || run.out == second_line + kUnit1Line)
        << run.out;
    // The search lasts its second, then ends (the figure: scripts/bench-discovery.sh).
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 6s);
}

TEST_F(LabDiscovery, VelctlListsOneLinePerIpAndMacPair)
{
    // Both variants differ from unit 1 in one half of the pair: the first keeps the MAC and
    // changes the address, the second keeps the address and changes the last MAC byte. With two
    // requests the four answers arrive twice, and the eight datagrams must shrink to three lines
    // in order of first arrival.
    core::DiscoveryAnswer otherIp = UnitAnswer(1);
    otherIp.ip = {10, 77, 9, 9};
    core::DiscoveryAnswer otherMac = UnitAnswer(1);
    otherMac.mac[5] = 0xEE;
    const AnsweringUnit unit(Unit(2), {AnswerBytes(UnitAnswer(1)), AnswerBytes(otherIp),
                                       AnswerBytes(otherMac), AnswerBytes(UnitAnswer(1))});
    const ProcessResult run = Velctl({"discover", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, std::string(kUnit1Line) +
                           "10.77.9.9\t00:1A:2B:00:00:01\tВЕЛ-500 ТН/Ф\t01.6A\tUnit1\n" +
                           "10.77.1.2\t00:1A:2B:00:00:EE\tВЕЛ-500 ТН/Ф\t01.6A\tUnit1\n");
    // Two MACs behind one address are reported, on the error stream so that the list stays plain
    // rows, and the exit code remains 0. One MAC with two addresses brings no message.
    EXPECT_EQ(run.err,
              "velctl: address 10.77.1.2 is answered by 00:1A:2B:00:00:01, 00:1A:2B:00:00:EE\n");
}

// Anyone on the segment can answer: a forged name must not add a row, split a row into
// more columns or reach the terminal as a control sequence.
TEST_F(LabDiscovery, VelctlEscapesControlBytesOfForgedAnswers)
{
    // The first name carries a complete fake row after a line feed, the second a carriage return,
    // a tab and a literal backslash sequence, the third terminal control sequences.
    const AnsweringUnit forger(
        Unit(0), {AnswerBytes(UnitAnswer(1, 240, "Hall\n10.77.1.9\t00:1A:2B:00:00:09\tX\t1\tFake")),
                  AnswerBytes(UnitAnswer(2, 240, "A\rB\tC\\x41\x7f")),
                  AnswerBytes(UnitAnswer(3, 240, "\x1b]0;owned\x07\x1b[2J"))});
    const ProcessResult run = Velctl({"discover", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.err, "");
    // The backslash is escaped as well: a name holding the four characters \x41 comes out as
    // \x5cx41, so it cannot be mistaken for an escaped byte. The rows are kept in a set because
    // their order does not matter here.
    const std::set<std::string> expected = {
        "10.77.1.2\t00:1A:2B:00:00:01\tВЕЛ-500 ТН/Ф\t01.6A\t"
        "Hall\\x0a10.77.1.9\\x0900:1A:2B:00:00:09\\x09X\\x091\\x09Fake",
        "10.77.1.3\t00:1A:2B:00:00:02\tВЕЛ-500 ТН/Ф\t01.6A\tA\\x0dB\\x09C\\x5cx41\\x7f",
        "10.77.1.4\t00:1A:2B:00:00:03\tВЕЛ-500 ТН/Ф\t01.6A\t\\x1b]0;owned\\x07\\x1b[2J",
    };
    std::set<std::string> lines;
    std::size_t from = 0;
    for (std::size_t end = run.out.find('\n'); end != std::string::npos;
         from = end + 1, end = run.out.find('\n', from))
        lines.insert(run.out.substr(from, end - from));
    // After the loop, from points just behind the last line end. It equals the size only if no
    // unfinished line follows, which the set alone would not show.
    EXPECT_EQ(from, run.out.size()) << "the output ends with a line end";
    EXPECT_EQ(lines, expected) << run.out;
}

TEST_F(LabDiscovery, VelctlNamesTheDiscoveryPortItCannotBindAndSendsNothing)
{
    asio::io_context io;
    // Held without address reuse, the port cannot be shared.
    asio::ip::udp::socket holder(io, asio::ip::udp::v4());
    holder.bind({asio::ip::address_v4::any(), core::kDiscoveryPort});
    // The unit is ready to answer, so its empty log at the end shows that no request went out.
    const AnsweringUnit unit(Unit(0), {AnswerBytes(UnitAnswer(1))});

    const auto begin = std::chrono::steady_clock::now();
    const ProcessResult run = Velctl({"discover", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("UDP port 30718"), std::string::npos) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 5s);
    // Waiting for one datagram that must not come uses up the full bound, about 1.1 s, which
    // leaves a late request time to arrive.
    EXPECT_TRUE(ReceivedBy(unit, 1).empty())
        << "a request was sent although no answer could be heard";
}

TEST_F(LabDiscovery, VelctlWithoutAnswersListsNothingSaysWhatToCheckAndSucceeds)
{
    // No unit is started, so nothing answers. An empty result is not a failure: the hint goes to
    // the error stream and the exit code is 0.
    const ProcessResult run = Velctl({"discover", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "");
    // Linux tells no firewall facts: the general hint.
    EXPECT_EQ(run.err,
              "velctl: Ни один блок не ответил. Проверьте, что блоки включены и подключены "
              "к той же сети, а брандмауэр пропускает входящие UDP-пакеты на порт 30718.\n");
}
#endif

// Uses the same lab variable as the other suite, but needs a lab without a default route. It does
// not check that itself; the test below proves it by a failing send.
class NoRouteLab : public testing::Test {
protected:
    void SetUp() override
    {
        m_lab = LoadLabEnv("VEL_LAB_ENV");
        if (const std::string why = ForeignRefusalOrMissing(m_lab, "VEL_LAB_ENV"); !why.empty())
            GTEST_SKIP() << why;
    }
    std::optional<LabEnv> m_lab;
};

TEST_F(NoRouteLab, AnAddressThatCannotSendDoesNotStopTheOthers)
{
    // Without a route the wildcard entry cannot send; the lab address sends through its
    // own interface.
    asio::io_context io;
    asio::ip::udp::socket wildcard(io, asio::ip::udp::v4());
    // Without this option a send to the broadcast address would fail for lack of permission, and
    // the check below would see the wrong error.
    wildcard.set_option(asio::ip::udp::socket::broadcast(true));
    asio::error_code error;
    wildcard.send_to(asio::buffer(kRequestBytes),
                     {asio::ip::address_v4::broadcast(), core::kDiscoveryPort}, 0, error);
    // Establishes the premise: if the wildcard entry could send here, the rest would prove nothing
    // about going on after a failure.
    ASSERT_EQ(error.value(), ENETUNREACH) << error.message();

    const AnsweringUnit unit(m_lab->unitNamespaces.at(0), {AnswerBytes(UnitAnswer(1))});
    SearchResult result;
    // The failure of one entry must stay silent as long as another one sends.
    EXPECT_NO_THROW(result = Search(SendRequest, 500ms));
    const auto received = ReceivedBy(unit, 1);
    // One request instead of two, hence also a single record below.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.front().from, m_lab->toolAddress);
    ASSERT_EQ(result.records.size(), 1u);
    EXPECT_EQ(result.records.front().DeviceName, "Unit1");
}

#ifdef VEL_WITH_VELCTL
TEST_F(NoRouteLab, VelctlListsWhatTheAddressThatSentFound)
{
    const AnsweringUnit unit(m_lab->unitNamespaces.at(0), {AnswerBytes(UnitAnswer(1))});
    const ProcessResult run = Velctl({"discover", "--seconds", "1"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, kUnit1Line);
}
#endif

// A namespace with only its loopback interface: no entry of the address list can send.
class NoNetwork : public testing::Test {
protected:
    void SetUp() override
    {
        struct if_nameindex* interfaces = if_nameindex();
        ASSERT_NE(interfaces, nullptr);
        std::string others;
        // The array ends with an entry whose index is 0.
        for (const struct if_nameindex* entry = interfaces; entry->if_index != 0; ++entry) {
            if (std::string(entry->if_name) != "lo")
                others += std::string(" ") + entry->if_name;
        }
        // Released before the skip, which returns from SetUp. The names are already copied into
        // others, so the message does not refer to freed memory.
        if_freenameindex(interfaces);
        if (!others.empty())
            GTEST_SKIP() << "needs a namespace with only lo (run under unshare --net); found"
                         << others;
    }
};

TEST_F(NoNetwork, AddressListIsTheWildcardAlone)
{
    EXPECT_EQ(discovery::GetLocalIPAddresses(), std::vector<std::string>{"0.0.0.0"});
}

TEST_F(NoNetwork, RequestThatNoAddressCanSendRaisesTheSocketError)
{
    try {
        // An error is raised here because no entry at all could send; a single working address
        // would have suppressed it.
        SendRequest();
        FAIL() << "no error raised";
    } catch (const discovery::DiscoverySendError& error) {
        EXPECT_EQ(error.ErrorNumber(), ENETUNREACH);
        EXPECT_EQ(error.Description(), std::strerror(ENETUNREACH));
        // The message is built from the number and the system's text for it, and the command line
        // tool prints it unchanged after its own prefix.
        EXPECT_EQ(std::string(error.what()), "socket error " + std::to_string(ENETUNREACH) + ": " +
                                                 std::strerror(ENETUNREACH));
    }
}

#ifdef VEL_WITH_VELCTL
TEST_F(NoNetwork, VelctlReportsTheSocketErrorAndExitsOne)
{
    // Exit code 1 marks a search that could not run, unlike one that ran and found nothing, which
    // gives 0.
    const ProcessResult run = Velctl({"discover"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "velctl: the discovery request could not be sent: socket error " +
                           std::to_string(ENETUNREACH) + ": " + std::strerror(ENETUNREACH) + "\n");
}

TEST_F(NoNetwork, VelctlRejectsAnythingButAPositiveWholeNumberOfSeconds)
{
    // Covers a missing value, zero, a sign, a fraction, text, an empty value, a number beyond 32
    // bits, a misspelt option, a bare number and a surplus argument.
    const std::vector<std::vector<std::string>> bad = {
        {"--seconds"},
        {"--seconds", "0"},
        {"--seconds", "-1"},
        {"--seconds", "2.5"},
        {"--seconds", "x"},
        {"--seconds", ""},
        {"--seconds", "99999999999"},
        {"--second", "2"},
        {"2"},
        {"--seconds", "2", "extra"},
    };
    for (const auto& args : bad) {
        std::vector<std::string> argv{"discover"};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult run = Velctl(argv);
        // 64 is the usual exit code for wrong usage. In this namespace a wrongly accepted argument
        // would go on to the failing send and exit with 1, so the code tells the two apart.
        EXPECT_EQ(run.exitCode, 64) << testing::PrintToString(args);
        EXPECT_EQ(run.out, "");
        EXPECT_NE(run.err.find("velctl discover [--seconds N]"), std::string::npos);
    }
}
#endif

} // namespace
} // namespace vel::test
