/*
 * Tests reading a page and posting settings over real loopback connections. A read first asks
 * without credentials and repeats once after a 401, while a write carries them from the start.
 * Both use port 65480 and turn to port 80 only when no connection is made; once a server has
 * accepted, its answer or failure is final. The servers record requests and connections, so the
 * tests can also check what was not sent. Tables of broken, stalled and unusual answers map each
 * one to its result code.
 */
#include <chrono>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "device/http_exchange.h"
#include "support/loopback_http_server.h"
#include "support/scripted_http_server.h"
#include "support/skip.h"
#include "support/test_socket.h"

// Every case talks to real servers on its own loopback address, so that ports 65480 and 80
// can be bound per case.
namespace vel::device {
namespace {

using namespace std::chrono_literals;
using test::HttpAnswer;
using test::LoopbackHttpServer;
using test::Piece;
using test::Reply;
using test::ScriptedHttpServer;
using test::Send;
using test::TestSocket;

const std::string kPassword = "secret12";
const std::string kAuthorization = "Basic OnNlY3JldDEy"; // ":secret12"
constexpr int kServicePort = 65480;

// The result of the call is dropped, so callers store what they need through a captured variable.
// A steady clock keeps the measurement free of changes to the system time.
template <typename Call> std::chrono::milliseconds TimeOf(Call&& call)
{
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                 start);
}

// A page with bytes that any conversion would change: Cyrillic, CR LF, NUL, 0xFF.
const std::string kPage = std::string("<html>Зал 1\r\n<input name=B0 value=10>\0\xff</html>", 49);

// A reply that stands for any server on port 80 that must not be asked.
Reply Port80Answer()
{
    return Send(HttpAnswer(200, "OK", "port 80"));
}

TEST(GetPage, ReadsThePageOnTheServicePortAfterOneChallenge)
{
    const std::string address = "127.0.82.11";
    LoopbackHttpServer unit(address, kServicePort,
                            test::UnitPages(kAuthorization, {{"/uiadvanced.html", kPage}}));
    // Port 80 is served as well, so that a wrong turn to it shows up as a counted connection.
    ScriptedHttpServer port80(address, 80, {Port80Answer()});
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    SKIP_UNLESS_BOUND(port80, address, 80);

    // Port 0 leaves the choice to the read: the service port first, then port 80. The port that
    // delivered the page comes back in the result.
    const PageResult result = GetPage(address, "uiadvanced.html", 0, kPassword);

    EXPECT_EQ(result.code, core::DeviceResult::Ok);
    EXPECT_EQ(result.port, kServicePort);
    // The page has a NUL inside, and comparing std::string values covers the bytes after it too,
    // so a text cut off at the NUL would fail here.
    EXPECT_EQ(result.text, kPage);
    const auto requests = unit.Requests();
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].path, "/uiadvanced.html");
    // The password is not offered until the unit asks for it with a 401.
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_EQ(requests[1].path, "/uiadvanced.html");
    EXPECT_EQ(requests[1].authorization, kAuthorization);
    // The repeat goes out on the same client, so the kept-alive connection carries it.
    EXPECT_EQ(requests[1].remotePort, requests[0].remotePort);
    EXPECT_EQ(port80.Connections(), 0);
}

TEST(GetPage, FallsBackToPort80WhenTheServicePortRefuses)
{
    const std::string address = "127.0.82.12";
    // This test starts no server on the service port, so the loopback interface refuses the
    // connection there at once.
    LoopbackHttpServer unit(address, 80, test::UnitPages(kAuthorization, {{"/status", kPage}}));
    SKIP_UNLESS_BOUND(unit, address, 80);

    const PageResult result = GetPage(address, "status", 0, kPassword);

    EXPECT_EQ(result.code, core::DeviceResult::Ok);
    EXPECT_EQ(result.port, 80);
    EXPECT_EQ(result.text, kPage);
    // Two requests again: the challenge and the repeat take place on port 80 just as they would on
    // the service port.
    EXPECT_EQ(unit.Requests().size(), 2U);
}

TEST(GetPage, WithPort80OnEntryNeverTriesTheServicePort)
{
    const std::string address = "127.0.82.13";
    // This server would answer with a 200 and a different text, so any use of the service port
    // would be noticed.
    ScriptedHttpServer service(address, kServicePort, {Send(HttpAnswer(200, "OK", "65480"))});
    LoopbackHttpServer unit(address, 80, test::UnitPages(kAuthorization, {{"/status", kPage}}));
    SKIP_UNLESS_BOUND(service, address, kServicePort);
    SKIP_UNLESS_BOUND(unit, address, 80);

    const PageResult found = GetPage(address, "status", 80, kPassword);
    EXPECT_EQ(found.code, core::DeviceResult::Ok);
    EXPECT_EQ(found.port, 80);
    EXPECT_EQ(found.text, kPage);

    // A page missing on port 80 does not send the read to the service port either.
    const PageResult missing = GetPage(address, "nothing.html", 80, kPassword);
    EXPECT_EQ(missing.code, core::DeviceResult::PageNotFound);
    // A failed read reports port 0 even though the caller passed 80, so the port is meaningful
    // only together with Ok.
    EXPECT_EQ(missing.port, 0);
    EXPECT_EQ(missing.text, "");
    EXPECT_EQ(service.Connections(), 0);
}

TEST(GetPage, RefusedCredentialsEndAfterExactlyTwoRequests)
{
    const std::string address = "127.0.82.14";
    // The unit expects other credentials than those of kPassword and therefore answers the repeat
    // with a second 401.
    LoopbackHttpServer unit(address, kServicePort,
                            test::UnitPages("Basic OnNvbWV0aGluZ0Vsc2U=", {{"/status", kPage}}));
    ScriptedHttpServer port80(address, 80, {Port80Answer()});
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    SKIP_UNLESS_BOUND(port80, address, 80);

    const PageResult result = GetPage(address, "status", 0, kPassword);

    EXPECT_EQ(result.code, core::DeviceResult::AuthRefused);
    EXPECT_EQ(result.port, 0);
    EXPECT_EQ(result.text, "");
    const auto requests = unit.Requests();
    // The second 401 has to end the read; a client that answered every 401 with a repeat would go
    // on without end.
    ASSERT_EQ(requests.size(), 2U);
    EXPECT_EQ(requests[0].authorization, "");
    EXPECT_EQ(requests[1].authorization, kAuthorization);
    EXPECT_EQ(port80.Connections(), 0);
}

// Answers on the service port that end the read with a failure; port 80 is never tried.
struct FailingAnswer {
    // Becomes part of the test's name, so it must be unique within its suite and consist of
    // letters, digits and underscores.
    std::string name;
    std::string address;
    std::vector<Reply> replies;
    // In the tables below 1 goes with a 401, 3 with a 404 and 4 with the remaining failures.
    int expectedCode; // the device result code
    // Two where a complete 401 led to a repeat, otherwise one.
    std::size_t expectedRequests;
};

// GoogleTest finds this function through the argument's namespace and uses it to print the
// parameter; without it the output would show the raw bytes of the struct.
void PrintTo(const FailingAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

// Starts the repeat in the page reads below, and serves as the final refusal in a write, which has
// already sent its credentials.
const std::string kChallenge = HttpAnswer(401, "Unauthorized", "no", "WWW-Authenticate: Basic\r\n");

class GetPageFailure : public testing::TestWithParam<FailingAnswer> {};

TEST_P(GetPageFailure, GivesTheCodeOfTheLastStatusReceived)
{
    const FailingAnswer& answer = GetParam();
    // The replies are given in order, so a second entry answers the repeat after the challenge.
    ScriptedHttpServer service(answer.address, kServicePort, answer.replies);
    ScriptedHttpServer port80(answer.address, 80, {Port80Answer()});
    SKIP_UNLESS_BOUND(service, answer.address, kServicePort);
    SKIP_UNLESS_BOUND(port80, answer.address, 80);

    const PageResult result = GetPage(answer.address, "uiadvanced.html", 0, kPassword);

    EXPECT_EQ(static_cast<int>(result.code), answer.expectedCode);
    EXPECT_EQ(result.port, 0);
    // Whatever part of a body had arrived is not handed to the caller.
    EXPECT_EQ(result.text, "");
    EXPECT_EQ(service.Requests().size(), answer.expectedRequests);
    EXPECT_EQ(port80.Connections(), 0);
}

// The last status received decides, even if the answer breaks off behind it: a cut-off 401 gives 1
// and a cut-off 404 gives 3. A 200 that is cut off in its header or body gives 4, never a partial
// success. Only a complete 401 is repeated: BrokenOffInsideA401Body promises 50 bytes, sends 5 and
// stays at one request, while ChallengeThenNotFound makes two and takes its 3 from the second.
INSTANTIATE_TEST_SUITE_P(
    Answers, GetPageFailure,
    testing::Values(
        FailingAnswer{"NotFound", "127.0.82.20", {Send(HttpAnswer(404, "Not Found", "x"))}, 3, 1},
        FailingAnswer{"ServerError",
                      "127.0.82.21",
                      {Send(HttpAnswer(500, "Internal Server Error", "x"))},
                      4,
                      1},
        FailingAnswer{"RedirectNotFollowed",
                      "127.0.82.22",
                      {Send(HttpAnswer(302, "Found", "", "Location: /status\r\n"))},
                      4,
                      1},
        FailingAnswer{"ChallengeThenNotFound",
                      "127.0.82.23",
                      {Send(kChallenge), Send(HttpAnswer(404, "Not Found", "x"))},
                      3,
                      2},
        FailingAnswer{"ChallengeThenServerError",
                      "127.0.82.24",
                      {Send(kChallenge), Send(HttpAnswer(503, "Busy", "x"))},
                      4,
                      2},
        FailingAnswer{"BrokenOffAfter401StatusLine",
                      "127.0.82.25",
                      {Send("HTTP/1.1 401 Unauthorized\r\n", Reply::Then::Close)},
                      1,
                      1},
        FailingAnswer{"BrokenOffInsideA401Body",
                      "127.0.82.26",
                      {Send("HTTP/1.1 401 Unauthorized\r\nContent-Length: 50\r\n\r\nshort",
                            Reply::Then::Close)},
                      1,
                      1},
        FailingAnswer{
            "BrokenOffAfter404StatusLine",
            "127.0.82.27",
            {Send("HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\n", Reply::Then::Close)},
            3,
            1},
        FailingAnswer{"RepeatBrokenOffAfterItsStatusLine",
                      "127.0.82.28",
                      {Send(kChallenge), Send("HTTP/1.1 401 Unauthorized\r\n", Reply::Then::Close)},
                      1,
                      2},
        FailingAnswer{"HeaderOf200CutOff",
                      "127.0.82.29",
                      {Send("HTTP/1.1 200 OK\r\nContent-Length: 10\r\n", Reply::Then::Close)},
                      4,
                      1},
        FailingAnswer{"HeaderOf200CutOffWithoutLength",
                      "127.0.82.34",
                      {Send("HTTP/1.1 200 OK\r\nServer: unit\r\n", Reply::Then::Close)},
                      4,
                      1},
        FailingAnswer{
            "BodyOf200CutOff",
            "127.0.82.30",
            {Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n<html>", Reply::Then::Close)},
            4,
            1},
        FailingAnswer{"MalformedStatusLine",
                      "127.0.82.31",
                      {Send("HTTP/1.1 OK 200\r\nContent-Length: 0\r\n\r\n")},
                      4,
                      1},
        FailingAnswer{
            "NotHttpAtAll", "127.0.82.32", {Send("hello\r\n\r\n", Reply::Then::Close)}, 4, 1},
        FailingAnswer{"ClosedWithoutAnswer", "127.0.82.33", {Send("", Reply::Then::Close)}, 4, 1}),
    [](const testing::TestParamInfo<FailingAnswer>& info) { return info.param.name; });

// Stalls: the read gives up once no data has arrived for 2000 ms.
struct Stall {
    std::string name;
    std::string address;
    Reply reply;
    // The limit runs from this moment and not from the start of the request, so the expected
    // duration is this value plus about 2000 ms.
    std::chrono::milliseconds lastData; // when the server sends its last bytes
    int expectedCode;
};

void PrintTo(const Stall& stall, std::ostream* out)
{
    *out << stall.name;
}

class GetPageStall : public testing::TestWithParam<Stall> {};

TEST_P(GetPageStall, FailsAfterTwoSecondsWithoutData)
{
    const Stall& stall = GetParam();
    ScriptedHttpServer service(stall.address, kServicePort, {stall.reply});
    ScriptedHttpServer port80(stall.address, 80, {Port80Answer()});
    SKIP_UNLESS_BOUND(service, stall.address, kServicePort);
    SKIP_UNLESS_BOUND(port80, stall.address, 80);

    PageResult result;
    const auto took = TimeOf([&] { result = GetPage(stall.address, "status", 0, kPassword); });

    EXPECT_EQ(static_cast<int>(result.code), stall.expectedCode);
    EXPECT_EQ(result.port, 0);
    // For BodyStallsHalfWay the last bytes leave after 700 ms, so the read has to end between 2650
    // and 3200 ms. A limit counted from the start would end it at 2000 ms and fail here.
    EXPECT_GE(took, stall.lastData + 1950ms);
    EXPECT_LE(took, stall.lastData + 2500ms);
    // Silence after a connection was made is final; only a failure to connect leads to port 80.
    EXPECT_EQ(port80.Connections(), 0);
}

// The time in a Piece is the pause after it. BodyStallsHalfWay sends 10 bytes, waits 700 ms, sends
// 5 more and then falls silent, 5 short of the promised 20. StallsAfterA404StatusLine gives 3
// because the status that did arrive still counts when the read times out.
INSTANTIATE_TEST_SUITE_P(
    Stalls, GetPageStall,
    testing::Values(
        Stall{"NoAnswerAtAll", "127.0.82.40", Reply{{}, Reply::Then::Silence}, 0ms, 4},
        Stall{"BodyStallsHalfWay", "127.0.82.41",
              Reply{{Piece{"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n0123456789", 700ms},
                     Piece{"abcde", 0ms}},
                    Reply::Then::Silence},
              700ms, 4},
        Stall{"StallsAfterA404StatusLine", "127.0.82.42",
              Reply{{Piece{"HTTP/1.1 404 Not Found\r\n", 0ms}}, Reply::Then::Silence}, 0ms, 3}),
    [](const testing::TestParamInfo<Stall>& info) { return info.param.name; });

TEST(GetPage, ASlowButSteadyBodyIsReadWhole)
{
    const std::string address = "127.0.82.43";
    // Four pauses of 700 ms add up to 2800 ms, more than the 2000 ms limit, yet no single gap
    // reaches it: the limit applies to silence, not to the whole transfer. The connection stays
    // open afterwards, so the end of the body has to be taken from its length of 20.
    ScriptedHttpServer service(
        address, kServicePort,
        {Reply{{Piece{"HTTP/1.1 200 OK\r\nContent-Length: 20\r\n\r\n", 700ms},
                Piece{"01234", 700ms}, Piece{"56789", 700ms}, Piece{"abcde", 700ms},
                Piece{"fghij", 0ms}},
               Reply::Then::KeepOpen}});
    SKIP_UNLESS_BOUND(service, address, kServicePort);

    const PageResult result = GetPage(address, "status", 0, kPassword);

    EXPECT_EQ(result.code, core::DeviceResult::Ok);
    EXPECT_EQ(result.text, "0123456789abcdefghij");
}

TEST(GetPage, APageBeyondEightMebibytesIsRefused)
{
    // 8388608 bytes; a body of exactly this size is still accepted.
    constexpr std::size_t kLimit = 8 * 1024 * 1024;
    const std::string address = "127.0.82.48";
    const std::string largest(kLimit, 'x');
    // Each read takes one reply, as a 200 needs no repeat. The first body is exactly at the limit
    // and the second is one byte longer.
    ScriptedHttpServer service(
        address, kServicePort,
        {Send(HttpAnswer(200, "OK", largest)), Send(HttpAnswer(200, "OK", largest + "y"))});
    SKIP_UNLESS_BOUND(service, address, kServicePort);

    const PageResult fits = GetPage(address, "status", 0, kPassword);
    EXPECT_EQ(fits.code, core::DeviceResult::Ok);
    EXPECT_EQ(fits.text.size(), kLimit);

    const PageResult tooLarge = GetPage(address, "status", 0, kPassword);
    EXPECT_EQ(tooLarge.code, core::DeviceResult::OtherFailure);
    // The page that is too large is dropped as a whole and not cut down to the limit.
    EXPECT_EQ(tooLarge.text, "");
}

// A listener whose accept queue is full drops further connection requests, so connecting to
// it runs into the connection time-out, as an unreachable unit does.
class FullListener {
public:
    FullListener(const std::string& address, int port) : m_listener(TestSocket::Tcp())
    {
        // The 0 asks for the shortest accept queue. Linux still admits a connection at that size,
        // which is why more than one filler is started.
        if (!m_listener.Listen(address, port, 0))
            return;
        // Fill the queue: these connections are never accepted.
        for (int i = 0; i < 2; ++i) {
            m_fillers.push_back(TestSocket::Tcp());
            m_fillers.back().StartConnect(address, port);
        }
        // Gives the fillers time to take their places in the queue before the test makes its own
        // connection.
        std::this_thread::sleep_for(50ms);
        // Set last, so Bound() stays false and the test is skipped if listening failed.
        m_ready = true;
    }
    [[nodiscard]] bool Bound() const { return m_ready; }

private:
    TestSocket m_listener;
    // Held as a member so that the filler sockets stay open as long as the listener does.
    std::vector<TestSocket> m_fillers;
    bool m_ready = false;
};

TEST(GetPage, ConnectionTimeOutOnTheServicePortFallsBackToPort80)
{
    const std::string address = "127.0.82.44";
    FullListener service(address, kServicePort);
    LoopbackHttpServer unit(address, 80, test::UnitPages(kAuthorization, {{"/status", kPage}}));
    SKIP_UNLESS_BOUND(service, address, kServicePort);
    SKIP_UNLESS_BOUND(unit, address, 80);

    PageResult result;
    const auto took = TimeOf([&] { result = GetPage(address, "status", 0, kPassword); });

    EXPECT_EQ(result.code, core::DeviceResult::Ok);
    // Nearly all of this time is the wait for the service port, about 3000 ms; the page then comes
    // from port 80 within the remaining margin.
    EXPECT_GE(took, 2950ms);
    EXPECT_LE(took, 3600ms);
    EXPECT_EQ(result.port, 80);
}

TEST(GetPage, NoServerOnEitherPortIsNoConnection)
{
    // No server is started on this address, so both ports refuse the connection.
    const PageResult result = GetPage("127.0.82.45", "status", 0, kPassword);
    EXPECT_EQ(result.code, core::DeviceResult::NoConnection);
    EXPECT_EQ(result.port, 0);
    EXPECT_EQ(result.text, "");
}

TEST(GetPage, LeadingZerosInTheAddressStillMeanDecimalOctets)
{
    const std::string address = "127.0.82.46";
    LoopbackHttpServer unit(address, kServicePort,
                            test::UnitPages(kAuthorization, {{"/status", kPage}}));
    SKIP_UNLESS_BOUND(unit, address, kServicePort);

    // Read as octal, 046 would be 38 and 082 would not be a number at all; the request must still
    // reach 127.0.82.46.
    const PageResult result = GetPage("127.000.082.046", "status", 0, kPassword);

    EXPECT_EQ(result.code, core::DeviceResult::Ok);
    EXPECT_EQ(result.port, kServicePort);
}

// One case for all the texts: they share the one address whose servers would see any attempt.
TEST(InvalidAddress, SendsNothingAndGivesOtherFailure)
{
    // Every text is a broken form of this address, where a server would see any attempt.
    const std::string address = "127.0.82.47";
    ScriptedHttpServer service(address, kServicePort, {Send(HttpAnswer(200, "OK", "x"))});
    ScriptedHttpServer port80(address, 80, {Port80Answer()});
    SKIP_UNLESS_BOUND(service, address, kServicePort);
    SKIP_UNLESS_BOUND(port80, address, 80);
    // One ordinary setting, so that a refused write is due to the address and not to an empty
    // list.
    const core::SettingsList settings({"B244=80"});

    for (const std::string text : {"", "127.0.82.300", " 127.0.82.47", "127.0.82.47 ",
                                   "127.0.82.47.", "127.0.82", "127.0.82.47:80", "localhost"}) {
        SCOPED_TRACE(text);
        // The address is checked whichever port is passed: 0, 80 or, below the loop, the service
        // port.
        for (const int port : {0, 80}) {
            const PageResult page = GetPage(text, "status", port, kPassword);
            EXPECT_EQ(page.code, core::DeviceResult::OtherFailure);
            EXPECT_EQ(page.port, 0);
            EXPECT_EQ(page.text, "");
        }
        EXPECT_EQ(GetPage(text, "status", kServicePort, kPassword).code,
                  core::DeviceResult::OtherFailure);
        const WriteResult written = PostSettings(text, settings, kPassword);
        EXPECT_EQ(written.code, core::DeviceResult::OtherFailure);
        // Status 0 goes with a write that received no answer.
        EXPECT_EQ(written.httpStatus, 0);
    }
    EXPECT_EQ(service.Connections(), 0);
    EXPECT_EQ(port80.Connections(), 0);
}

// The write.
const core::SettingsList kSettings({"L=uiradvanced.html", "a=Пароль 1", "B244=80", "no separator",
                                    "=5", "S800=rtp://0.0.0.0:5555", "S98=Зал 1", "S900="});
// Two entries of kSettings are left out: "no separator", which has no "=", and "=5", which has no
// name. "S900=" stays, as an empty value is still a setting. Values are encoded byte by byte from
// UTF-8, so the blank becomes %20 and not "+", ":" becomes %3A, and the first letter of S98
// becomes %D0%97. The order of the list is kept.
const std::string kBody = "L=uiradvanced.html&a=%D0%9F%D0%B0%D1%80%D0%BE%D0%BB%D1%8C%201&"
                          "B244=80&S800=rtp%3A%2F%2F0.0.0.0%3A5555&S98=%D0%97%D0%B0%D0%BB%201&"
                          "S900=";

TEST(PostSettings, SendsOneFormPostWithTheCredentialsFromTheStart)
{
    const std::string address = "127.0.82.50";
    ScriptedHttpServer service(address, kServicePort, {Send(HttpAnswer(200, "OK", "done"))});
    SKIP_UNLESS_BOUND(service, address, kServicePort);

    EXPECT_EQ(PostSettings(address, kSettings, kPassword).code, core::DeviceResult::Ok);

    const auto requests = service.Requests();
    ASSERT_EQ(requests.size(), 1U);
    // The request is compared as a whole, so an extra, missing or reordered header fails the test.
    // Content-Length counts the encoded body, not the original settings.
    EXPECT_EQ(requests[0], "POST /setup.cgi HTTP/1.1\r\n"
                           "Host: 127.0.82.50:65480\r\n"
                           "Accept: */*\r\n"
                           "Authorization: Basic OnNlY3JldDEy\r\n"
                           "Content-Type: application/x-www-form-urlencoded\r\n"
                           "Content-Length: " +
                               std::to_string(kBody.size()) + "\r\n\r\n" + kBody);
}

// Holds one reply where FailingAnswer has a list, because a write sends a single request.
struct PostAnswer {
    std::string name;
    std::string address;
    Reply reply;
};

void PrintTo(const PostAnswer& answer, std::ostream* out)
{
    *out << answer.name;
}

class PostSettingsAnswer : public testing::TestWithParam<PostAnswer> {};

TEST_P(PostSettingsAnswer, AnyWholeAnswerIsSuccess)
{
    const PostAnswer& answer = GetParam();
    ScriptedHttpServer service(answer.address, kServicePort, {answer.reply});
    ScriptedHttpServer port80(answer.address, 80, {Port80Answer()});
    SKIP_UNLESS_BOUND(service, answer.address, kServicePort);
    SKIP_UNLESS_BOUND(port80, answer.address, 80);

    // The 404, 500 and 302 give Ok too, since the code only reports that an answer arrived whole;
    // a 401 is the exception and has its own test below.
    EXPECT_EQ(PostSettings(answer.address, kSettings, kPassword).code, core::DeviceResult::Ok);
    // One request means that the redirect is not followed and the server error is not retried.
    EXPECT_EQ(service.Requests().size(), 1U);
    EXPECT_EQ(port80.Connections(), 0);
}

// In the last case an empty piece holds the status line back for 2500 ms, longer than the 2000 ms
// after which a page read gives up.
INSTANTIATE_TEST_SUITE_P(
    Answers, PostSettingsAnswer,
    testing::Values(PostAnswer{"ServerError", "127.0.82.52",
                               Send(HttpAnswer(500, "Internal Server Error", "x"))},
                    PostAnswer{"NotFound", "127.0.82.53", Send(HttpAnswer(404, "Not Found", ""))},
                    PostAnswer{"Redirect", "127.0.82.54",
                               Send(HttpAnswer(302, "Found", "", "Location: /index.html\r\n"))},
                    // No read time-out applies to the write: the unit may think for a while.
                    PostAnswer{"AnsweredAfterTwoAndAHalfSeconds", "127.0.82.55",
                               Reply{{Piece{"", 2500ms}, Piece{HttpAnswer(200, "OK", "ok"), 0ms}},
                                     Reply::Then::KeepOpen}}),
    [](const testing::TestParamInfo<PostAnswer>& info) { return info.param.name; });

// Uses FailingAnswer again, though with just one reply per case, as a write does not repeat its
// request.
class PostSettingsFailure : public testing::TestWithParam<FailingAnswer> {};

TEST_P(PostSettingsFailure, IsFinalOnTheServicePort)
{
    const FailingAnswer& answer = GetParam();
    ScriptedHttpServer service(answer.address, kServicePort, answer.replies);
    ScriptedHttpServer port80(answer.address, 80, {Port80Answer()});
    SKIP_UNLESS_BOUND(service, answer.address, kServicePort);
    SKIP_UNLESS_BOUND(port80, answer.address, 80);

    // Compared as numbers because the table stores the codes that way.
    EXPECT_EQ(static_cast<int>(PostSettings(answer.address, kSettings, kPassword).code),
              answer.expectedCode);
    EXPECT_EQ(service.Requests().size(), answer.expectedRequests);
    EXPECT_EQ(port80.Connections(), 0);
}

// A whole 404 counts as success in the suite above, but here it promises 9 bytes and sends 3.
// Being cut off makes it a failure, and the status received then selects the code: 1 for the 401,
// 3 for the 404, and 4 where no valid status line came.
INSTANTIATE_TEST_SUITE_P(
    Answers, PostSettingsFailure,
    testing::Values(
        FailingAnswer{"BrokenOffAfter401StatusLine",
                      "127.0.82.60",
                      {Send("HTTP/1.1 401 Unauthorized\r\n", Reply::Then::Close)},
                      1,
                      1},
        FailingAnswer{
            "BrokenOffAfter404StatusLine",
            "127.0.82.61",
            {Send("HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nNot", Reply::Then::Close)},
            3,
            1},
        FailingAnswer{
            "MalformedStatusLine", "127.0.82.62", {Send("HTTP/1.1 2x0 OK\r\n\r\n")}, 4, 1},
        FailingAnswer{"ClosedWithoutAnswer", "127.0.82.63", {Send("", Reply::Then::Close)}, 4, 1}),
    [](const testing::TestParamInfo<FailingAnswer>& info) { return info.param.name; });

// The unit takes nothing when it refuses the password, though it answers.
TEST(PostSettings, AWhole401AnswerIsARefusedPassword)
{
    const std::string address = "127.0.82.51";
    ScriptedHttpServer service(address, kServicePort, {Send(kChallenge)});
    ScriptedHttpServer port80(address, 80, {Port80Answer()});
    SKIP_UNLESS_BOUND(service, address, kServicePort);
    SKIP_UNLESS_BOUND(port80, address, 80);

    const WriteResult result = PostSettings(address, kSettings, kPassword);
    EXPECT_EQ(result.code, core::DeviceResult::AuthRefused);
    // The status is kept next to the failure code, unlike in a write that got no answer, where it
    // is 0.
    EXPECT_EQ(result.httpStatus, 401);
    EXPECT_EQ(result.message, core::kMessageAuthRefused);
    // The credentials were in this request already, so repeating it could not change the outcome.
    EXPECT_EQ(service.Requests().size(), 1U);
    EXPECT_EQ(port80.Connections(), 0);
}

TEST(PostSettings, FallsBackToPort80WhenTheServicePortRefuses)
{
    const std::string address = "127.0.82.64";
    // A 401 from port 80 is reported just as one from the service port, which shows that the
    // fallback changes the port and not the meaning of the answer.
    ScriptedHttpServer port80(address, 80, {Send(HttpAnswer(401, "Unauthorized", ""))});
    SKIP_UNLESS_BOUND(port80, address, 80);

    const WriteResult result = PostSettings(address, kSettings, kPassword);
    EXPECT_EQ(result.code, core::DeviceResult::AuthRefused);
    EXPECT_EQ(result.httpStatus, 401);

    const auto requests = port80.Requests();
    ASSERT_EQ(requests.size(), 1U);
    // The Host header carries no port here because 80 is the default for HTTP; on the service port
    // it includes ":65480".
    EXPECT_TRUE(requests[0].starts_with("POST /setup.cgi HTTP/1.1\r\nHost: 127.0.82.64\r\n"))
        << requests[0];
    // The body is the same as on the service port, so the fallback sends the complete settings.
    EXPECT_TRUE(requests[0].ends_with("\r\n\r\n" + kBody));
}

TEST(PostSettings, NoServerOnEitherPortIsNoConnection)
{
    // Neither port is served on this address, so nothing can be posted and the message for a
    // missing connection is given.
    const WriteResult result = PostSettings("127.0.82.65", kSettings, kPassword);
    EXPECT_EQ(result.code, core::DeviceResult::NoConnection);
    EXPECT_EQ(result.message, core::kMessageNoConnection);
}

// A window that goes away stops its device work from the GUI thread: a page read and a write
// to a unit that stays silent end at once, without waiting for their time-outs.
TEST(StopRequest, EndsAPageReadAndAWriteAtOnce)
{
    const std::string address = "127.0.82.66";
    ScriptedHttpServer silent(address, kServicePort, {Send("", Reply::Then::Silence)});
    SKIP_UNLESS_BOUND(silent, address, kServicePort);

    for (const bool write : {false, true}) {
        // A new source for each pass, since a requested stop cannot be taken back and would end
        // the second call at its start.
        std::stop_source stop;
        std::thread stopper([&stop] {
            // The delay lets the request get under way first, so the stop has to interrupt a
            // transfer that is waiting for its answer.
            std::this_thread::sleep_for(200ms);
            stop.request_stop();
        });
        core::DeviceResult code = core::DeviceResult::Ok;
        // Both variables start with values that the checks below reject, so they pass only when
        // the call has really been made and its result stored.
        std::string message = "unset";
        const auto took = TimeOf([&] {
            if (write) {
                const WriteResult result =
                    PostSettings(address, kSettings, kPassword, stop.get_token());
                code = result.code;
                message = result.message;
            } else {
                code = GetPage(address, "status", 0, kPassword, stop.get_token()).code;
                // Only the write's message is under test; clearing it here lets both passes share
                // one check.
                message.clear();
            }
        });
        // Joined before the checks because destroying a thread that is still joinable ends the
        // program, and because the thread uses stop by reference.
        stopper.join();
        EXPECT_EQ(code, core::DeviceResult::OtherFailure) << "write " << write;
        // A stopped write leaves the message empty, so a caller has no failure text to show for
        // it.
        EXPECT_EQ(message, "") << "write " << write;
        // The page read's own time-out is 2000 ms, the write's 30 s.
        EXPECT_LT(took, 1500ms) << "write " << write;
    }
}

} // namespace
} // namespace vel::device
