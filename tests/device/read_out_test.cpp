/*
 * Runs ReadVelSettings against loopback servers that play the unit, and checks the result code,
 * the operator's message and the settings list. A successful read takes the configuration page,
 * then the status page, and yields a list in fixed order whose first line is the kind found on the
 * status page. The failure tests share ExpectFailure, which also demands an empty list. Servers
 * have to be listening before the read starts, and a test that starts one is skipped when its port
 * cannot be bound.
 */
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/device_result.h"
#include "core/parameter_catalogue.h"
#include "device/read_out.h"
#include "support/fixtures.h"
#include "support/loopback_http_server.h"
#include "support/scripted_http_server.h"
#include "support/skip.h"

// Read-outs from real servers, each case on its own loopback address.
namespace vel::device {
namespace {

using test::HttpAnswer;
using test::LoopbackHttpServer;
using test::ScriptedHttpServer;
using test::Send;

const std::string kPassword = "secret12";
// Has to change together with kPassword, since Basic credentials encode the user name, here empty,
// and the password.
const std::string kAuthorization = "Basic OnNlY3JldDEy"; // ":secret12"
constexpr int kServicePort = 65480;

// Mixes the field forms the reader has to handle: a radio pair whose checked button has value 0, a
// select whose chosen option has value 24 but label 192, and a text with the HTML reference for a
// space. A change here needs the matching change in the fixture behind kTerminalLines, which is
// compared line by line.
const std::string kTerminalPage = R"(<html><head><title>Advanced</title></head><body>
<form method=post action=setup.cgi>
<input type=radio name=B277b7 value=0 checked> speak
<input type=radio name=B277b7 value=1> silent
<input type=text name=B0 size=3 value=192><input type=text name=B1 size=3 value=168>
<input type=text name=B2 size=3 value=0><input type=text name=B3 size=3 value=50>
<input type=text name=N8B0 size=3 value=255><input type=text name=N8B1 size=3 value=255>
<input type=text name=N8B2 size=3 value=255><input type=text name=N8B3 size=3 value=0>
<input type=text name=B4 size=3 value=192><input type=text name=B5 size=3 value=168>
<input type=text name=B6 size=3 value=0><input type=text name=B7 size=3 value=1>
<input type=text name=S700 size=40 value="rtp://0.0.0.0:5555">
<input type=text name=S800 size=40 value="rtp://239.1.2.3:4444">
<input type=text name=B244 size=3 value=75>
<select name=B505><option value=16>128</option><option value=24 selected>192</option></select>
<input type=text name=B64 size=3 value=0><input type=text name=B65 size=3 value=0>
<input type=text name=B66 size=3 value=0><input type=text name=B67 size=3 value=0>
<input type=text name=S98 size=16 value="Зал&#32;1">
<input type=text name=S462 size=16 value="hall">
</form></body></html>
)";

// The read-out of kTerminalPage, in read order.
const std::vector<std::string> kTerminalLines = test::FixtureLines("read_out_terminal.list");

TEST(ReadVelSettings, ReadsBothPagesOnTheServicePortIntoTheReadOrder)
{
    const std::string address = "127.0.87.10";
    LoopbackHttpServer unit(
        address, kServicePort,
        test::UnitPages(kAuthorization, {{"/uiadvanced.html", kTerminalPage},
                                         {"/status", "<p>Firmware ID 6 v1.2</p>"}}));
    // Listens only to catch a stray attempt: the check for zero connections below means something
    // only if this server is bound.
    ScriptedHttpServer port80(address, 80, {Send(HttpAnswer(200, "OK", "port 80"))});
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    SKIP_UNLESS_BOUND(port80, address, 80);
    const ReadResult result = ReadVelSettings(address, kPassword);

    EXPECT_EQ(result.code, core::DeviceResult::Ok);
    EXPECT_TRUE(result.message.empty());
    EXPECT_EQ(result.settings.Lines(), kTerminalLines);
    std::vector<std::string> paths;
    for (const auto& request : unit.Requests())
        paths.push_back(request.path);
    // Each page is requested twice in a row. The repeat follows a refusal: where the first answer
    // is 200, as in StatusPageRefusedCredentials, the configuration page takes a single request.
    // The order also shows that the status page is asked for last.
    EXPECT_EQ(paths, (std::vector<std::string>{"/uiadvanced.html", "/uiadvanced.html", "/status",
                                               "/status"}));
    EXPECT_EQ(port80.Connections(), 0);
}

TEST(ReadVelSettings, AUnitOnlyOnPort80GivesBothPagesThere)
{
    const std::string address = "127.0.87.11";
    // Once the configuration page has gone out on port 80, a server on the service port
    // would see any attempt to fetch the status page there.
    std::mutex lateServiceMutex;
    // Declared before the unit, as is the mutex, because locals are destroyed in reverse order:
    // the callback holds references to both, so they have to outlive the server that calls it.
    std::optional<ScriptedHttpServer> lateService;
    LoopbackHttpServer unit(
        address, 80,
        test::UnitPages(kAuthorization,
                        {{"/uiadvanced.html", "<select name=B505><option value=40 selected>"
                                              "320</option></select>"},
                         {"/status", "Firmware ID 43"}},
                        [&](const std::string& path) {
                            const std::lock_guard lock(lateServiceMutex);
                            // The configuration page is requested more than once, so the second
                            // test keeps the first server. Another emplace would destroy it and
                            // lose its connection count.
                            if (path == "/uiadvanced.html" && !lateService)
                                lateService.emplace(address, kServicePort,
                                                    std::vector{Send(HttpAnswer(200, "OK", ""))});
                        }));
    SKIP_UNLESS_BOUND(unit, address, 80);
    const ReadResult result = ReadVelSettings(address, kPassword);
    const core::SettingsList& settings = result.settings;

    EXPECT_EQ(result.code, core::DeviceResult::Ok);
    EXPECT_TRUE(result.message.empty());
    // One field on the page still gives the full list of 63 lines. The assertion also guards the
    // index on the next line.
    ASSERT_EQ(settings.Size(), 63U);
    EXPECT_EQ(settings.Lines()[0], "VELTYPE=VELGL");
    // The option's value attribute is taken, 40, and not its label 320.
    EXPECT_EQ(settings.Value("B505"), "40");
    EXPECT_EQ(unit.Requests().size(), 4U);
    const std::lock_guard lock(lateServiceMutex);
    ASSERT_TRUE(lateService.has_value());
    // Without a bound server, zero connections would prove nothing about the port the status page
    // was fetched from.
    ASSERT_TRUE(lateService->Bound());
    EXPECT_EQ(lateService->Connections(), 0);
}

TEST(ReadVelSettings, AnEmptyConfigurationPageStillGivesAllLines)
{
    const std::string address = "127.0.87.12";
    // The number alone does not make a kind: "Firmware ID 43" gives VELGL in the test above, while
    // "id 43" here gives VELUNK.
    LoopbackHttpServer unit(
        address, kServicePort,
        test::UnitPages(kAuthorization, {{"/uiadvanced.html", ""}, {"/status", "id 43"}}));
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    const ReadResult result = ReadVelSettings(address, kPassword);
    const core::SettingsList& settings = result.settings;

    EXPECT_EQ(result.code, core::DeviceResult::Ok);
    ASSERT_EQ(settings.Size(), kTerminalLines.size());
    // The status page carries no kind signature: the kind is unknown, and no message.
    EXPECT_EQ(settings.Lines()[0], "VELTYPE=VELUNK");
    for (std::size_t i = 1; i < kTerminalLines.size(); ++i) {
        // Cuts at the first "=", so a fixture line "B505=24" becomes "B505" and the expected line
        // is "B505=".
        const std::string name = kTerminalLines[i].substr(0, kTerminalLines[i].find('='));
        EXPECT_EQ(settings.Lines()[i], name + "=");
    }
    EXPECT_TRUE(result.message.empty());
}

// Failures: the code, the operator's message, and no settings.
void ExpectFailure(const std::string& address, std::string_view message, core::DeviceResult failure)
{
    const ReadResult result = ReadVelSettings(address, kPassword);

    EXPECT_EQ(result.code, failure);
    EXPECT_EQ(result.message, message);
    // Holds even when the configuration page was read in full before the status page failed: a
    // failed read hands out no partial list.
    EXPECT_EQ(result.settings.Size(), 0U);
}

TEST(ReadVelSettingsFailure, RefusedCredentials)
{
    const std::string address = "127.0.87.20";
    // The unit expects a different Authorization value from the one kPassword produces, so the
    // read is refused although the page exists.
    LoopbackHttpServer unit(address, kServicePort,
                            test::UnitPages("Basic Og==", {{"/uiadvanced.html", kTerminalPage}}));
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    ExpectFailure(address, "Ошибка авторизации", core::DeviceResult::AuthRefused);
}

TEST(ReadVelSettingsFailure, NoServerOnEitherPort)
{
    // Needs no skip check, as no server is started. It relies on both ports being free at this
    // address.
    ExpectFailure("127.0.87.21", "Нет ответа от ВЕЛ IP", core::DeviceResult::NoConnection);
}

TEST(ReadVelSettingsFailure, ConfigurationPageNotFound)
{
    const std::string address = "127.0.87.22";
    LoopbackHttpServer unit(address, kServicePort,
                            test::UnitPages(kAuthorization, {{"/status", "ID 6"}}));
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    ExpectFailure(address, "Неправильный запрос", core::DeviceResult::PageNotFound);
}

TEST(ReadVelSettingsFailure, ConfigurationPageServerError)
{
    const std::string address = "127.0.87.23";
    // A 500 fails a read with a message, whereas PostSettings keeps code 0 for the same status in
    // post_status_test.cpp.
    ScriptedHttpServer unit(address, kServicePort, {Send(HttpAnswer(500, "Error", "x"))});
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    ExpectFailure(address, "Неизвестная ошибка", core::DeviceResult::OtherFailure);
}

// A status page that cannot be fetched fails the whole read. One that is served without a
// recognised signature still gives Ok with VELTYPE=VELUNK, as in
// AnEmptyConfigurationPageStillGivesAllLines.
TEST(ReadVelSettingsFailure, StatusPageNotFoundIsAnUnknownKind)
{
    const std::string address = "127.0.87.24";
    LoopbackHttpServer unit(address, kServicePort,
                            test::UnitPages(kAuthorization, {{"/uiadvanced.html", kTerminalPage}}));
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    ExpectFailure(address, "Не определен тип ВЕЛ", core::DeviceResult::KindUnknown);
}

TEST(ReadVelSettingsFailure, StatusPageRefusedCredentials)
{
    const std::string address = "127.0.87.25";
    // The configuration page is served at once; every later request is refused.
    ScriptedHttpServer unit(
        address, kServicePort,
        {Send(HttpAnswer(200, "OK", kTerminalPage)), Send(HttpAnswer(401, "Unauthorized", ""))});
    SKIP_UNLESS_BOUND(unit, address, kServicePort);
    // A 401 at this stage is reported as an unknown kind, not as AuthRefused, which
    // RefusedCredentials gets when the configuration page itself is refused.
    ExpectFailure(address, "Не определен тип ВЕЛ", core::DeviceResult::KindUnknown);
    // One request for the configuration page, then two for the status page, the second also
    // refused.
    EXPECT_EQ(unit.Requests().size(), 3U);
}

} // namespace
} // namespace vel::device
