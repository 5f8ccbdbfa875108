/*
 * Runs whole read-outs and writes against scripted servers that answer too slowly, in chunks, with
 * refusals or with the wrong page. A server gives its replies in order, so a test lists them in
 * the order in which the device layer sends its requests. Read times a full read-out, and the
 * tests then look at its result code, its settings and the time taken. The last test goes below
 * that level and uses HttpClient directly, to see how its time limit spans two requests.
 */
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/device_result.h"
#include "core/write_checks.h"
#include "device/http_client.h"
#include "device/http_exchange.h"
#include "device/read_out.h"
#include "support/hostile_unit.h"
#include "support/scripted_http_server.h"

// The window's read-out and write path (the device layer it shares with velctl) against
// misbehaving units on loopback addresses 127.0.94.x.
namespace vel::device {
namespace {

using namespace std::chrono_literals;
using namespace vel::test;
using Clock = std::chrono::steady_clock;

const std::string kPassword = "secret12";

// Declares the server in the test's own scope, so it listens until the test ends. GTEST_SKIP
// returns from the enclosing function, so this belongs directly in a test body. A reply list
// written with braces needs parentheses around it, because the preprocessor splits arguments at
// commas inside braces.
#define SERVE(server, address, replies)                                                            \
    const ScriptedHttpServer server(address, 65480, replies);                                      \
    if (!(server).Bound())                                                                         \
    GTEST_SKIP() << "cannot listen on " << (address) << ":65480"

struct ReadOut {
    ReadResult result;
    Clock::duration took{};
};

ReadOut Read(const std::string& address)
{
    ReadOut read;
    const auto begin = Clock::now();
    read.result = ReadVelSettings(address, kPassword);
    read.took = Clock::now() - begin;
    return read;
}

// The tests that send this list look at the answer and the number of posts, not at the body.
core::SettingsList WriteList()
{
    return core::SettingsList({"L=uiradvanced.html", "B277b7=0", "B0=192"});
}

TEST(HostileUnit, TricklingHeaderFailsTheReadOutAfterItsOverallBound)
{
    const std::string address = "127.0.94.10";
    // Data arriving every 1500 ms stays within the 2000 ms that a read waits for more, so only a
    // limit on the whole request can end this. Forty steps of 1500 ms would last 60 s; the window
    // of 29 to 50 s below excludes that.
    SERVE(unit, address, (std::vector<Reply>{TrickledHeader(1500ms, 40)}));
    const ReadOut read = Read(address);
    EXPECT_EQ(read.result.code, core::DeviceResult::OtherFailure);
    EXPECT_EQ(read.result.message, core::kMessageOtherFailure);
    EXPECT_GE(read.took, 29s);
    EXPECT_LT(read.took, 50s);
}

TEST(HostileUnit, ChunkedAnswersWithATrailerAreWhole)
{
    const std::string address = "127.0.94.11";
    const auto kind = UnitKind::Terminal;
    // The first two replies serve the read-out, settings page before status page, and the third
    // answers the write.
    SERVE(unit, address,
          (std::vector<Reply>{Send(ChunkedWithTrailer(200, ConfigPage(UsualFields(kind)))),
                              Send(ChunkedWithTrailer(200, StatusPage(kind))),
                              Send(ChunkedWithTrailer(200, "saved"))}));
    const ReadOut read = Read(address);
    ASSERT_EQ(read.result.code, core::DeviceResult::Ok) << read.result.message;
    EXPECT_EQ(read.result.settings.Value("VELTYPE"), "VELTN");
    EXPECT_EQ(read.result.settings.Value("B3"), "50");
    EXPECT_EQ(read.result.settings.Value("S98"), "hall");

    const WriteResult written = PostSettings(address, WriteList(), kPassword);
    EXPECT_EQ(written.code, core::DeviceResult::Ok);
    EXPECT_EQ(written.httpStatus, 200);
}

TEST(HostileUnit, WriteAnswersOtherThanSuccessKeepTheirStatus)
{
    const std::string address = "127.0.94.12";
    for (const int status : {500, 403, 302}) {
        SCOPED_TRACE(status);
        // Created inside the loop, so each pass frees the address and port before the next one
        // binds them again.
        const ScriptedHttpServer unit(
            address, 65480, {Send(HttpAnswer(status, "Refused", "no"), Reply::Then::Close)});
        ASSERT_TRUE(unit.Bound());
        const WriteResult written = PostSettings(address, WriteList(), kPassword);
        // Ok says that a whole answer arrived, not that the unit took the settings; httpStatus has
        // to be looked at for that.
        EXPECT_EQ(written.code, core::DeviceResult::Ok);
        EXPECT_EQ(written.httpStatus, status);
        // A single post shows that the 500 is not retried and the 302 is not followed.
        EXPECT_EQ(Posts(unit), 1);
    }
}

// What the window's "Применить" checks before it builds a write from a read-out.
TEST(HostileUnit, PagesWithoutTheUnitsAddressesGiveAReadOutNoWriteMayBeBuiltFrom)
{
    const auto kind = UnitKind::Terminal;
    int host = 20;
    for (const std::string& page :
         {CutShortByContentLength(kind), UnaskedGzipBody(), MaintenancePage()}) {
        const std::string address = "127.0.94." + std::to_string(host++);
        const ScriptedHttpServer unit(address, 65480, UnitReplies(page, kind));
        ASSERT_TRUE(unit.Bound());
        const ReadOut read = Read(address);
        ASSERT_EQ(read.result.code, core::DeviceResult::Ok);
        // The read-out has 63 lines for each of these pages, so its code and size do not reveal
        // that the addresses are missing; the octet check does.
        EXPECT_EQ(read.result.settings.Size(), 63u);
        EXPECT_EQ(core::FirstMissingNetworkOctet(read.result.settings),
                  std::optional<std::string>("B0"));
    }
    const std::string address = "127.0.94.30";
    // The counterpart: a complete page of the same kind passes the check, so the failures above
    // come from the pages.
    SERVE(whole, address, UnitReplies(Ok(ConfigPage(UsualFields(kind))), kind));
    const ReadOut read = Read(address);
    ASSERT_EQ(read.result.code, core::DeviceResult::Ok);
    EXPECT_EQ(core::FirstMissingNetworkOctet(read.result.settings), std::nullopt);
}

// A client that sends the request once more after a 401, as the page reader does.
class RepeatingClient : public HttpClient {
protected:
    // std::exchange returns the old value, so the first call gives true and later calls give
    // false, which limits the client to one repeat.
    bool PasswordHandle() override { return !std::exchange(m_repeated, true); }

private:
    bool m_repeated = false;
};

TEST(HttpClientBound, CoversTheRepeatAfterAChallengeToo)
{
    const std::string address = "127.0.94.31";
    Reply slowChallenge;
    slowChallenge.pieces = {{"HTTP/1.1 401 Unauthorized\r\n", 1500ms},
                            {"Content-Length: 0\r\n\r\n", 0ms}};
    SERVE(unit, address, (std::vector<Reply>{slowChallenge, TrickledHeader(300ms, 40)}));
    RepeatingClient client;
    // The challenge uses up 1500 ms of these 2 s, which leaves about 500 ms for the repeat. With a
    // fresh limit for the repeat, the call would last about 3500 ms and exceed the 3000 ms allowed
    // below.
    client.SetTotalTimeout(2s);
    const auto begin = Clock::now();
    const Answer answer = client.Get("http://" + address + ":65480/uiadvanced.html");
    const auto took = Clock::now() - begin;
    EXPECT_EQ(answer.end, TransferEnd::Broken);
    // Two requests prove that the repeat was under way when the time ran out.
    EXPECT_EQ(unit.Requests().size(), 2u);
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 3000ms) << "the repeat got a bound of its own";
}

} // namespace
} // namespace vel::device
