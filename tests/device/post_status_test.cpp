/*
 * Runs PostSettings against scripted servers on loopback addresses and compares the returned
 * WriteResult with what the scripted answer should produce. The parameterised test covers one
 * answer per StatusCase on the service port, and two plain tests cover the way to port 80 and
 * calls that get no answer. Each case has its own address, so servers on the same port do not
 * meet.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/http_exchange.h"
#include "support/scripted_http_server.h"

// The write's outcome: its code, the status the unit answered and what the operator is told,
// on loopback addresses 127.0.85.x.
namespace vel::device {
namespace {

using test::HttpAnswer;
using test::Reply;
using test::ScriptedHttpServer;
using test::Send;

const std::string kPassword = "secret12";
const core::SettingsList kSettings({"L=uiradvanced.html", "B244=80"});
constexpr int kServicePort = 65480;

struct StatusCase {
    std::string name;
    std::string address;
    Reply reply;
    // The number behind core::DeviceResult. An answered write keeps 0 even for status 500, a 401
    // gives 1, and a connection closed without an answer gives 4.
    int code;
    // Stays 0 when no status line arrived.
    int status;
    std::string message;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in its reports.
void PrintTo(const StatusCase& c, std::ostream* out)
{
    *out << c.name;
}

class PostWithStatus : public testing::TestWithParam<StatusCase> {};

TEST_P(PostWithStatus, TellsTheStatusBesideTheCode)
{
    const StatusCase& c = GetParam();
    ScriptedHttpServer service(c.address, kServicePort, {c.reply});
    if (!service.Bound())
        GTEST_SKIP() << "cannot listen on " << c.address << ":" << kServicePort;

    const WriteResult result = PostSettings(c.address, kSettings, kPassword);
    EXPECT_EQ(static_cast<int>(result.code), c.code);
    EXPECT_EQ(result.httpStatus, c.status);
    EXPECT_EQ(result.message, c.message);
    // Stops here on a wrong count because the next line indexes the first request. The count also
    // shows that a write is not repeated after a 401 or a broken-off answer.
    ASSERT_EQ(service.Requests().size(), 1U);
    // The blank line ends the headers, so the body must be exactly the settings in list order,
    // joined by "&".
    EXPECT_TRUE(service.Requests()[0].ends_with("\r\n\r\nL=uiradvanced.html&B244=80"));
}

// Only a write that surely did not reach the unit is told: a refused password or no
// connection. One whose answer broke off may have been taken.
INSTANTIATE_TEST_SUITE_P(
    Answers, PostWithStatus,
    testing::Values(
        StatusCase{"Taken", "127.0.85.1", Send(HttpAnswer(200, "OK", "done")), 0, 200, ""},
        StatusCase{"PasswordRefused", "127.0.85.2", Send(HttpAnswer(401, "Unauthorized", "")), 1,
                   401, "Ошибка авторизации"},
        StatusCase{"ServerError", "127.0.85.3", Send(HttpAnswer(500, "Error", "x")), 0, 500, ""},
        StatusCase{"BrokenOffAfter401", "127.0.85.4",
                   Send("HTTP/1.1 401 Unauthorized\r\n", Reply::Then::Close), 1, 401,
                   "Ошибка авторизации"},
        StatusCase{"ClosedWithoutAnswer", "127.0.85.5", Send("", Reply::Then::Close), 4, 0, ""}),
    [](const testing::TestParamInfo<StatusCase>& info) { return info.param.name; });

// Nothing listens on kServicePort at this address, so the write has to move on to port 80 and
// report that server's 401.
TEST(PostWithStatus, RefusedServicePortTellsTheStatusOfPort80)
{
    const std::string address = "127.0.85.6";
    ScriptedHttpServer port80(address, 80, {Send(HttpAnswer(401, "Unauthorized", ""))});
    if (!port80.Bound())
        GTEST_SKIP() << "cannot listen on " << address << ":80 (needs root)";

    const WriteResult result = PostSettings(address, kSettings, kPassword);
    EXPECT_EQ(result.code, core::DeviceResult::AuthRefused);
    EXPECT_EQ(result.httpStatus, 401);
    EXPECT_EQ(port80.Requests().size(), 1U);
}

TEST(PostWithStatus, NoServerAndInvalidAddressTellNoStatus)
{
    const WriteResult none = PostSettings("127.0.85.7", kSettings, kPassword);
    EXPECT_EQ(none.code, core::DeviceResult::NoConnection);
    EXPECT_EQ(none.httpStatus, 0);
    EXPECT_EQ(none.message, "Нет ответа от ВЕЛ IP");
    // 300 exceeds the 255 an address part can hold. This ends as OtherFailure with no message,
    // unlike a valid address where nobody answers.
    const WriteResult invalid = PostSettings("127.0.85.300", kSettings, kPassword);
    EXPECT_EQ(invalid.code, core::DeviceResult::OtherFailure);
    EXPECT_EQ(invalid.httpStatus, 0);
    EXPECT_EQ(invalid.message, "");
}

} // namespace
} // namespace vel::device
