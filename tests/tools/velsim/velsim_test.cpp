// The unit simulator as the configurator meets it: the real velsim binary on loopback
// addresses 127.0.83.x, read through the configurator's own page parsing.
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <httplib.h>

#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"
#include "core/vel_type.h"
#include "device/http_exchange.h"
#include "device/read_out.h"
#include "support/child_process.h"
#include "support/netns_guard.h"
#include "support/simulated_unit.h"
#include "velconfig_version.h"

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using core::catalogue::ReadBy;

// Runs the velsim binary as a child process and checks what it serves over HTTP, what it writes to
// its post log and how it exits. Tests that need a serving unit start it through Start and
// START_READY; tests of the command line run VelsimCommand in a bare ChildProcess, with no options
// added behind their back. Pages come through GetPage and are read with the configurator's
// parsing, so a value passes only if the configurator would see it. Units listen on the same port
// and are told apart by loopback address, so a new test that serves needs an address no other test
// uses.
constexpr int kServicePort = 65480;
// The colon and the ampersand are deliberate. Basic authentication joins user and password with a
// colon, so the split must happen at the first one only, and in a form body both characters have
// to be percent-encoded, as in a=s3cr%3At%268.
constexpr std::string_view kPassword = "s3cr:t&8";
constexpr std::string_view kFormType = "application/x-www-form-urlencoded";

// Builds the path from the running test's name and the process id, so parallel test processes do
// not share files. It must be called while a test runs, since current_test_info() is null
// otherwise. The same name within one test gives the same path, so a second WriteFile replaces the
// first.
std::string TempPath(const std::string& name)
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return ::testing::TempDir() + "velsim-" + info->name() + "-" + std::to_string(getpid()) + "-" +
           name;
}

std::string WriteFile(const std::string& name, std::string_view text)
{
    const std::string path = TempPath(name);
    // Binary mode keeps line ends as given. The stream is a temporary that closes at the end of
    // this statement, so the text is in the file before velsim is started with the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Returns the bytes unchanged. A file that cannot be opened gives an empty string, just as an
// empty file does.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// A command line and what velsim says to it.
struct ArgsCase {
    std::vector<std::string> args;
    // The tests look for this text after the prefix "velsim: ", so it may be just the beginning of
    // the line velsim prints.
    std::string message;
};

// velsim serving with the password file and a time-out added to args.
std::unique_ptr<SimulatedUnit> Start(std::vector<std::string> args)
{
    // The kind stays empty and the post log off because tests that care about them pass --kind or
    // --post-log in args. The time-out of 60 seconds limits how long a velsim can outlive a test
    // that went wrong.
    return std::make_unique<SimulatedUnit>(
        SimulatedUnit::Options{.kind = "",
                               .password = std::string(kPassword),
                               .args = std::move(args),
                               .postLog = false,
                               .timeout = "60"});
}

// A started velsim that printed its ready line.
#define START_READY(name, ...)                                                                     \
    const auto name = Start(__VA_ARGS__);                                                          \
    ASSERT_TRUE(name->Ready()) << name->Output()

// velsim with exactly these arguments, for its command-line checks.
std::vector<std::string> VelsimCommand(const std::vector<std::string>& args)
{
    std::vector<std::string> command{ProgramPath("velsim")};
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

// Makes a fresh client for each call, so no credentials or open connection carry over between
// requests. The short time-outs turn a server that does not answer into a failed request instead
// of a stuck test.
std::unique_ptr<httplib::Client> Client(const std::string& address, int port = kServicePort,
                                        std::string_view password = kPassword)
{
    auto client = std::make_unique<httplib::Client>(address, port);
    client->set_connection_timeout(3s);
    client->set_read_timeout(3s);
    // An empty password means no Authorization header at all, which is a different case from
    // sending wrong credentials. Otherwise the user name is empty, so the credentials before
    // Base64 read ":s3cr:t&8".
    if (!password.empty())
        client->set_basic_auth("", std::string(password));
    return client;
}

// Fetches with the right password. Every failure, whether no connection or a status other than
// 200, gives the same placeholder text, which holds no field and shows up in tests that print the
// page.
std::string GetPage(const std::string& address, std::string_view page, int port = kServicePort)
{
    const auto result = Client(address, port)->Get("/" + std::string(page));
    if (!result || result->status != 200)
        return "(no page)";
    return result->body;
}

// Sends the body exactly as given, without encoding it, so that a test controls each byte. The
// result is the HTTP status, or 0 when there was no response.
int Post(const std::string& address, const std::string& body, std::string_view password = kPassword)
{
    const auto result =
        Client(address, kServicePort, password)->Post("/setup.cgi", body, std::string(kFormType));
    return result ? result->status : 0;
}

// Picks the parser by how the catalogue says the parameter is read. Everything but Select goes to
// the input parser, so callers that walk the whole catalogue leave out StatusPage entries first.
std::string ReadValue(const core::catalogue::ReadEntry& entry, std::string_view page)
{
    return entry.by == ReadBy::Select ? core::GetSelectValue(entry.name, page)
                                      : core::GetInputValue(entry.name, page);
}

// Finds how a parameter is read from its name alone. An unlisted name marks the test as failed but
// still returns a value, because a fatal gtest assertion cannot be used in a function that returns
// something.
ReadBy ReadByOf(std::string_view name)
{
    for (const auto& entry : core::catalogue::kReadOrder) {
        if (entry.name == name)
            return entry.by;
    }
    ADD_FAILURE() << name << " is not read by the configurator";
    return ReadBy::Input;
}

// A value for every parameter of the read-out, unlike any default, each read by its own
// pattern: texts with the characters the page must escape, numbers, a radio choice, list
// entries with one value that is not among the list's own.
std::map<std::string, std::string> EveryParameter()
{
    const std::map<std::string, std::string> selections = {
        {"B486", "1"}, {"B505", "40"}, {"B527", "6"}, {"B528", "3"}, {"B529", "1"},
        {"B530", "2"}, {"B531", "4"},  {"B532", "5"}, {"B533", "7"}, {"B534", "99"}};
    std::map<std::string, std::string> values;
    // Numeric parameters take 100, 101, 102 and so on in read order, so two fields that get
    // swapped cannot both read back correctly.
    int number = 100;
    for (const auto& entry : core::catalogue::kReadOrder) {
        const std::string name(entry.name);
        // These entries come from the status page and not from a setting, so there is nothing to
        // put in the settings file for them.
        if (entry.by == ReadBy::StatusPage)
            continue;
        // The order of the branches matters: kSonicIp gets its fixed 0 before the general rules
        // can apply. A list parameter added to the catalogue needs an entry in selections, or at()
        // throws. Texts include the parameter's own name, so each is unique, and their literal
        // &#65; must come back as those five characters and not as the letter A.
        if (entry.by == ReadBy::Select)
            values[name] = selections.at(name);
        else if (name == core::catalogue::kSonicIp)
            values[name] = "0";
        else if (name.starts_with('S'))
            values[name] = "Зал " + name + " & \"A\" <b> x^2 &#65; 'q'\tend";
        else
            values[name] = std::to_string(number++);
    }
    return values;
}

std::string SettingsText(const std::map<std::string, std::string>& values)
{
    // Lines end in CR LF, so an exact read-back also shows that the carriage return does not
    // become part of the value. The files with bare line feeds are covered by other tests.
    std::string text;
    for (const auto& [name, value] : values)
        text += name + "=" + value + "\r\n";
    return text;
}

// Gives both kinds the same settings file and compares each parameter on the configuration page
// with what the file says.
TEST(Velsim, EveryParameterReadsBackExactlyForBothKinds)
{
    const auto values = EveryParameter();
    const std::string file = WriteFile("settings", SettingsText(values));
    const std::vector<std::pair<std::string, std::string>> kinds = {{"terminal", "127.0.83.1"},
                                                                    {"central", "127.0.83.2"}};
    for (const auto& [kind, address] : kinds) {
        SCOPED_TRACE(kind);
        // The macro holds an ASSERT, which returns from the enclosing function, so it belongs
        // directly in a test body. The unit lives until the end of this pass of the loop.
        START_READY(unit, {"--kind", kind, "--address", address, "--settings-file", file});
        const std::string page = GetPage(address, core::catalogue::kConfigPage);
        // Makes sure a real page arrived, and not GetPage's short placeholder, before its fields
        // are compared.
        EXPECT_GT(page.size(), 4000u);
        int checked = 0;
        for (const auto& entry : core::catalogue::kReadOrder) {
            if (entry.by == ReadBy::StatusPage)
                continue;
            EXPECT_EQ(ReadValue(entry, page), values.at(std::string(entry.name))) << entry.name;
            ++checked;
        }
        // Pins the number of comparisons, so a catalogue that lost entries cannot pass by checking
        // less. Adding or removing a parameter means changing this number and the 63 in the
        // read-out test.
        EXPECT_EQ(checked, 62);
    }
}

// Uses the configurator's device functions for the whole round trip: read everything, write two
// values, read again, then try a wrong password. These calls are given no port, so velsim has to
// listen where they connect by themselves.
TEST(Velsim, TheConfiguratorsReadOutAndWriteWorkAgainstIt)
{
    const std::string address = "127.0.83.21";
    const auto values = EveryParameter();
    START_READY(unit, {"--kind", "central", "--address", address, "--settings-file",
                       WriteFile("settings", SettingsText(values))});
    const std::string password(kPassword);
    device::ReadResult read = device::ReadVelSettings(address, password);
    ASSERT_EQ(read.code, core::DeviceResult::Ok);
    EXPECT_TRUE(read.message.empty());
    const core::SettingsList& settings = read.settings;
    // The 62 parameters from the settings file plus the VELTYPE line, which comes first and
    // reflects the kind the unit was started with.
    ASSERT_EQ(settings.Size(), 63u);
    EXPECT_EQ(settings.Lines()[0], "VELTYPE=VELGL");
    for (const auto& [name, value] : values)
        EXPECT_EQ(settings.Value(name), value) << name;

    // Only these two parameters are posted. The text has to survive form encoding, velsim's
    // decoding, the escaping in the page and the configurator's parsing, with its Cyrillic
    // letters, quotes and ampersand intact.
    core::SettingsList written;
    written.SetValue("S98", "Зал 2 & \"x\"");
    written.SetValue("B505", "24");
    ASSERT_EQ(device::PostSettings(address, written, password).code, core::DeviceResult::Ok);
    read = device::ReadVelSettings(address, password);
    ASSERT_EQ(read.code, core::DeviceResult::Ok);
    EXPECT_EQ(read.settings.Value("S98"), "Зал 2 & \"x\"");
    EXPECT_EQ(read.settings.Value("B505"), "24");

    const device::ReadResult refused = device::ReadVelSettings(address, "wrong123");
    EXPECT_EQ(refused.code, core::DeviceResult::AuthRefused);
    EXPECT_EQ(refused.message, core::kMessageAuthRefused);
}

TEST(Velsim, SetOverridesTheFileAndKeepsEveryByte)
{
    const std::string address = "127.0.83.3";
    // Has bare line feeds, an empty line and no line end after the last entry, all of which must
    // be accepted. S98 and B244 are overridden on the command line, while S462 must keep the
    // file's value.
    const std::string file = WriteFile("settings", "S98=from-file\nS462=loc\n\nB244=33");
    // Contains text that already looks like character references. &#38; and &amp; must come back
    // as typed and not as the plain ampersand they stand for.
    const std::string name = "Зал № 1 & \"B\" <c> ^d^ &#38; &amp;";
    START_READY(unit, {"--address", address, "--settings-file", file, "--set", "S98=" + name,
                       "--set", "S800=rtp://0.0.0.0:5555", "--set", "B244=a b"});
    const std::string page = GetPage(address, core::catalogue::kConfigPage);
    EXPECT_EQ(core::GetInputValue("S98", page), name);
    EXPECT_EQ(core::GetInputValue("S462", page), "loc");
    EXPECT_EQ(core::GetInputValue("S800", page), "rtp://0.0.0.0:5555");
    EXPECT_EQ(core::GetInputValue("B244", page), "a b");
}

// A kind, the address to serve it on and the values expected with no settings given. Only the
// names listed are compared.
struct DefaultCase {
    std::string kind;
    std::string address;
    std::map<std::string, std::string> values;
};

TEST(Velsim, EachKindStartsWithItsDefaults)
{
    const std::vector<DefaultCase> cases = {
        {"terminal",
         "127.0.83.4",
         {{"B0", "192"},
          {"B1", "168"},
          {"B2", "0"},
          {"B3", "50"},
          {"N8B0", "255"},
          {"N8B1", "255"},
          {"N8B2", "255"},
          {"N8B3", "0"},
          {"B4", "192"},
          {"B5", "168"},
          {"B6", "0"},
          {"B7", "1"},
          {"B64", "0"},
          {"B67", "0"},
          {"B244", "75"},
          {"S700", "rtp://0.0.0.0:5555"},
          {"S800", "rtp://239.1.2.3:4444"},
          {"S900", ""},
          {"S98", "unit1"},
          {"S444", "unit1"},
          {"S462", "hall"},
          {"B277b7", "1"}}},
        {"central",
         "127.0.83.5",
         {{"B0", "10"},
          {"B1", "0"},
          {"B2", "0"},
          {"B3", "20"},
          {"N8B0", "255"},
          {"N8B1", "0"},
          {"N8B3", "0"},
          {"B486", "1"},
          {"B505", "16"},
          {"B527", "7"},
          {"S944", "0.0.0.0"},
          {"W511", "4444"},
          {"B528", "6"},
          {"S1042", "239.0.0.7"},
          {"W513", "4444"},
          {"B529", "0"},
          {"S1140", "0.0.0.0"},
          {"W525", "0"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        START_READY(unit, {"--kind", c.kind, "--address", c.address});
        const std::string page = GetPage(c.address, core::catalogue::kConfigPage);
        // The table holds just names and values; ReadByOf supplies the way to read each one and
        // fails the test for a name the catalogue does not have.
        for (const auto& [name, value] : c.values)
            EXPECT_EQ(ReadValue({name, ReadByOf(name)}, page), value) << name;
    }
}

// Has no field for the refused status, because without the right password the answer must be 401
// whatever the method or path.
struct AuthCase {
    std::string method;
    std::string path;
    int authorised; // the status with the right password
};

TEST(Velsim, ChallengesEveryRequestWithoutTheRightPassword)
{
    const std::string address = "127.0.83.6";
    START_READY(unit, {"--address", address});
    // The last entry shows that the password is checked before the path: a page that does not
    // exist answers 401 to a stranger and 404 only to someone with the password.
    const std::vector<AuthCase> cases = {{"GET", "/uiadvanced.html", 200},
                                         {"GET", "/status", 200},
                                         {"POST", "/setup.cgi", 200},
                                         {"GET", "/index.html", 404}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.method + " " + c.path);
        // No credentials at all, a password that differs in its last character, and the right one
        // with a space added. The last two would get through a comparison that stops early or
        // trims its input.
        for (const std::string_view password :
             {std::string_view(), std::string_view("s3cr:t&9"), std::string_view("s3cr:t&8 ")}) {
            auto client = Client(address, kServicePort, password);
            const auto result = c.method == "GET"
                                    ? client->Get(c.path)
                                    : client->Post(c.path, "S98=x", std::string(kFormType));
            // The result is empty when the request itself failed, so this has to be fatal before
            // the status is read through it.
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 401);
            EXPECT_TRUE(result->get_header_value("WWW-Authenticate").starts_with("Basic realm=\""))
                << result->get_header_value("WWW-Authenticate");
        }
        auto client = Client(address);
        const auto result = c.method == "GET"
                                ? client->Get(c.path)
                                : client->Post(c.path, "S98=x", std::string(kFormType));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.authorised);
    }
}

// Posts once with a wrong password and once with none, then reads the page with the right one to
// see that S98 still has its default.
TEST(Velsim, ARefusedPostChangesNothingAndIsNotLogged)
{
    const std::string address = "127.0.83.7";
    const std::string log = TempPath("posts");
    START_READY(unit, {"--address", address, "--post-log", log});
    EXPECT_EQ(Post(address, "S98=intruder", "wrongpw1"), 401);
    EXPECT_EQ(Post(address, "S98=intruder", ""), 401);
    EXPECT_EQ(core::GetInputValue("S98", GetPage(address, core::catalogue::kConfigPage)), "unit1");
    EXPECT_EQ(ReadFile(log), "");
}

// The body is sent raw; name and by say which field to read afterwards, and expected is its value
// once decoded.
struct PostCase {
    std::string body;
    std::string name;
    ReadBy by;
    std::string expected;
};

// One unit takes all the cases in turn and keeps what earlier ones posted, so each case has to
// post the very parameter it checks.
TEST(Velsim, APostedValueReadsBackAsTheConfiguratorSentIt)
{
    const std::string address = "127.0.83.8";
    START_READY(unit, {"--address", address});
    // The rules these cases fix: percent escapes decode with hex digits in either case, a plus
    // stays a plus, and a broken escape such as %ZZ or a lone % is kept as text. A pair splits at
    // its first equals sign, so S462=x=y gives x=y, and the last of two equal names wins. An
    // escape takes exactly two digits: %201 is a space and then 1, and %26%2365%3B is &#65;.
    const std::vector<PostCase> cases = {
        {"B277b7=0", "B277b7", ReadBy::Input, "0"},
        {"B277b7=1", "B277b7", ReadBy::Input, "1"},
        {"B277b7=7", "B277b7", ReadBy::Input, "7"},
        {"B277b7=a%20b", "B277b7", ReadBy::Input, "a b"},
        {"B277b7=", "B277b7", ReadBy::Input, ""},
        {"B505=40", "B505", ReadBy::Select, "40"},
        {"B505=99", "B505", ReadBy::Select, "99"},
        {"B505=", "B505", ReadBy::Select, ""},
        {"B244=80", "B244", ReadBy::Input, "80"},
        {"B244=8%200", "B244", ReadBy::Input, "8 0"},
        {"B244=", "B244", ReadBy::Input, ""},
        {"S800=rtp%3A%2F%2F0.0.0.0%3A5555", "S800", ReadBy::Input, "rtp://0.0.0.0:5555"},
        {"S98=%D0%97%D0%B0%D0%BB%201", "S98", ReadBy::Input, "Зал 1"},
        {"S98=%d0%97", "S98", ReadBy::Input, "З"},
        {"S98=a+b", "S98", ReadBy::Input, "a+b"},
        {"S98=%22q%22%20%26%20%3Cb%3E%20%5E%26%2365%3B", "S98", ReadBy::Input,
         "\"q\" & <b> ^&#65;"},
        {"S98=50%", "S98", ReadBy::Input, "50%"},
        {"S98=%ZZ%4", "S98", ReadBy::Input, "%ZZ%4"},
        {"S462=x=y", "S462", ReadBy::Input, "x=y"},
        {"S462=first&S462=second", "S462", ReadBy::Input, "second"},
        {"&&=skipped&abc&S444=kept&", "S444", ReadBy::Input, "kept"},
        {"X1=hello%20there", "X1", ReadBy::Input, "hello there"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        ASSERT_EQ(Post(address, c.body), 200);
        const std::string page = GetPage(address, core::catalogue::kConfigPage);
        EXPECT_EQ(ReadValue({c.name, c.by}, page), c.expected);
    }
}

TEST(Velsim, WriteOnlyParametersAreTakenButNeverShownAndLeaveThePasswordAlone)
{
    const std::string address = "127.0.83.9";
    START_READY(unit, {"--address", address});
    // Each password-like value starts with its own letters, PWa to PWf, so a failure below tells
    // which parameter leaked. S98 is there to prove that the post was taken.
    const std::string body = "L=uiradvanced.html&a=PWa12345&B504=2&W283=65480&S122=PWb12345&"
                             "S130=PWc12345&S138=PWd12345&S146=PWe12345&P1=PWf12345&S98=ok";
    ASSERT_EQ(Post(address, body), 200);
    const std::string page = GetPage(address, core::catalogue::kConfigPage);
    EXPECT_EQ(core::GetInputValue("S98", page), "ok");
    // The space after the one-letter names and P1 keeps them from matching a longer name that
    // starts the same way.
    for (const std::string_view hidden : {"PWa", "PWb", "PWc", "PWd", "PWe", "PWf", "name=L ",
                                          "name=a ", "name=P1 ", "name=B504", "name=W283"})
        EXPECT_EQ(page.find(hidden), std::string::npos) << hidden;
    // Three of the posted values are tried as the password and must be refused. The page fetch
    // above already showed that the password from the file still works.
    for (const std::string_view password : {"PWa12345", "PWf12345", "PWb12345"})
        EXPECT_EQ(Client(address, kServicePort, password)->Get("/status")->status, 401);
}

TEST(Velsim, ThePostLogHoldsEachTakenBodyByteForByte)
{
    const std::string address = "127.0.83.10";
    const std::string log = TempPath("posts");
    START_READY(unit, {"--address", address, "--post-log", log});
    // The log must keep the encoded form as sent, not the decoded values. The second body adds raw
    // UTF-8, a plus and pairs without a name or value, which must not be tidied up either.
    const std::string first =
        "L=uiradvanced.html&a=s3cr%3At%268&B277b7=0&S98=%D0%97%D0%B0%D0%BB%201";
    const std::string second = "S98=raw Зал+1&=&x";
    ASSERT_EQ(Post(address, first), 200);
    // Read straight after the response, so velsim must have written the line before it answers.
    // Each body is followed by one line feed.
    EXPECT_EQ(ReadFile(log), first + "\n");
    // A refused post between two accepted ones must leave no trace, not even an empty line, as the
    // final comparison shows.
    ASSERT_EQ(Post(address, "S98=refused", "nope1234"), 401);
    ASSERT_EQ(Post(address, second), 200);
    EXPECT_EQ(ReadFile(log), first + "\n" + second + "\n");
}

struct StatusCase {
    std::string kind;
    std::string address;
    std::string_view marker;
};

// Checks through the configurator's own detection that each kind's status page is recognised,
// including the unknown kind, which has a marker of its own.
TEST(Velsim, TheStatusPageCarriesTheKindSignature)
{
    const std::vector<StatusCase> cases = {{"terminal", "127.0.83.11", core::kMarkerTerminal},
                                           {"central", "127.0.83.12", core::kMarkerCentral},
                                           {"unknown", "127.0.83.13", core::kMarkerUnknown}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        START_READY(unit, {"--kind", c.kind, "--address", c.address});
        EXPECT_EQ(core::ParseVelTypeFromStatus(GetPage(c.address, core::catalogue::kStatusPage)),
                  c.marker);
    }
}

TEST(Velsim, UnitsOfSeveralAddressesHaveTheirOwnIdentityAndSettings)
{
    const std::string first = "127.0.83.14";
    const std::string second = "127.0.83.15";
    // One process serves both addresses. The MAC address belongs to the first, and the second gets
    // the next one, with the carry passed on: 00:00:FF becomes 00:01:00. Version 16B appears as
    // 01.6B, that is 016B split after two digits.
    START_READY(unit, {"--address", first, "--address", second, "--mac", "00:1A:2B:00:00:FF",
                       "--version", "16B"});
    EXPECT_NE(GetPage(first, core::catalogue::kStatusPage).find("00:1A:2B:00:00:FF"),
              std::string::npos);
    const std::string status = GetPage(second, core::catalogue::kStatusPage);
    EXPECT_NE(status.find("00:1A:2B:00:01:00"), std::string::npos) << status;
    EXPECT_NE(status.find("01.6B"), std::string::npos) << status;

    // A post to the first address must change that unit alone; the second still has the default
    // name.
    ASSERT_EQ(Post(first, "S98=changed"), 200);
    EXPECT_EQ(core::GetInputValue("S98", GetPage(first, core::catalogue::kConfigPage)), "changed");
    EXPECT_EQ(core::GetInputValue("S98", GetPage(second, core::catalogue::kConfigPage)), "unit1");
}

TEST(Velsim, AllPortsOfAnAddressServeTheSameUnit)
{
    // On Linux, ports below 1024 are by default closed to ordinary users, so without root the bind
    // would fail for a reason this test is not about.
    if (geteuid() != 0)
        GTEST_SKIP() << "port 80 needs root";
    const std::string address = "127.0.83.16";
    START_READY(unit, {"--address", address, "--http-port", "65480", "--http-port", "80"});
    // Written through one port and read through the other, so the value can only appear if both
    // share the same settings. The password applies on port 80 as well.
    ASSERT_EQ(Post(address, "S462=via%2065480"), 200);
    EXPECT_EQ(core::GetInputValue("S462", GetPage(address, core::catalogue::kConfigPage, 80)),
              "via 65480");
    EXPECT_EQ(Client(address, 80, {})->Get("/status")->status, 401);
}

TEST(Velsim, ABindThatFailsEndsItWithTheReason)
{
    const std::string address = "127.0.83.17";
    START_READY(unit, {"--address", address});
    struct Case {
        std::string address;
        std::string reason;
    };
    // 192.0.2.1 is a documentation address that no interface here holds: binding it sends nothing.
    for (const Case& c : {Case{address, "Address already in use"},
                          Case{"192.0.2.1", "Cannot assign requested address"}}) {
        SCOPED_TRACE(c.address);
        // Uses Start and not START_READY, because this process is expected to end without ever
        // printing its ready line.
        const auto second = Start({"--address", c.address});
        // A failure to listen gives exit code 1, while a faulty command line gives 64, so callers
        // can tell the two apart.
        EXPECT_EQ(second->Process().WaitExit(10s), 1);
        EXPECT_NE(
            second->Output().find("velsim: cannot listen on " + c.address + ":65480: " + c.reason),
            std::string::npos)
            << second->Output();
        EXPECT_EQ(second->Output().find("velsim: ready"), std::string::npos);
    }
    // The unit that holds the address goes on serving.
    EXPECT_EQ(Client(address)->Get("/status")->status, 200);
}

// Discovery must be refused even when the unit itself is on a loopback address, since the refusal
// depends on the interfaces present in the namespace.
TEST(Velsim, RefusesDiscoveryAndAllAddressesOutsideALabNamespace)
{
    // The suite runs in a network namespace of its own with lo alone: an interface of another
    // name is added there, as a machine's own namespace has one.
    if (ForeignInterfaceRefusal().empty())
        (void)std::system("ip link add velsimx0 type veth peer name velsimx1 2>/dev/null");
    // The result of the ip command is ignored and its effect is checked here instead. It may fail,
    // for example without the rights to add an interface, and then there is nothing to refuse.
    if (ForeignInterfaceRefusal().empty())
        GTEST_SKIP() << "this network namespace has only lo and lab0";
    // The messages stop before the interface name, which depends on the machine the test runs on.
    const std::vector<ArgsCase> cases = {
        {{"--address", "127.0.83.18", "--discovery", "bcast"}, "discovery refused: interface "},
        {{"--address", "127.0.83.18", "--discovery", "ucast"}, "discovery refused: interface "},
        {{"--all-addresses"}, "--all-addresses refused: interface "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const auto unit = Start(c.args);
        EXPECT_EQ(unit->Process().WaitExit(10s), 1);
        EXPECT_NE(unit->Output().find("velsim: " + c.message), std::string::npos) << unit->Output();
        EXPECT_EQ(unit->Output().find("velsim: ready"), std::string::npos);
    }
}

TEST(Velsim, EndsAfterItsTimeoutOrOnASignal)
{
    const std::string address = "127.0.83.19";
    // Built directly because Start fixes the time-out at 60 seconds. Running out of time is a
    // normal end, so the exit code expected is 0.
    SimulatedUnit timed(
        {.address = address, .kind = "", .password = "x", .postLog = false, .timeout = "0.3"});
    ASSERT_TRUE(timed.Ready()) << timed.Output();
    EXPECT_EQ(timed.Process().WaitExit(5s), 0);

    // Both passes use the address the timed unit had, so each process must have let go of it
    // before the next one starts.
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal);
        START_READY(unit, {"--address", address});
        // A connection kept open holds the end up for one keep-alive second at most.
        httplib::Client idle(address, kServicePort);
        idle.set_keep_alive(true);
        idle.set_basic_auth("", std::string(kPassword));
        ASSERT_EQ(idle.Get("/status")->status, 200);
        // Taken just before the signal from a clock that does not jump. The limit of 4 seconds
        // leaves room for the keep-alive second and stays below the 5 seconds that WaitExit
        // allows.
        const auto before = std::chrono::steady_clock::now();
        unit->Process().Signal(signal);
        EXPECT_EQ(unit->Process().WaitExit(5s), 0);
        EXPECT_LT(std::chrono::steady_clock::now() - before, 4s);
    }
}

TEST(Velsim, RejectsABadCommandLineWithExit64)
{
    const std::string password = WriteFile("password", "x\n");
    // Numeric cases sit just outside the limits, such as 65536 for a port and 256 for a type code.
    // The nan case matters because C's number parsing accepts it and a test like value <= 0 is
    // false for it.
    const std::vector<ArgsCase> cases = {
        {{}, "--password-file FILE is required"},
        {{"--password-file"}, "--password-file needs a value"},
        {{"--address", "127.0.83"}, "--address 127.0.83 is not a dotted IPv4 address"},
        {{"--address", "127.0.83.20", "--address", "127.0.83.20"},
         "--address 127.0.83.20 is given twice"},
        {{"--address", "127.0.83.20", "--all-addresses"},
         "--all-addresses and --address exclude each other"},
        {{"--http-port", "0"}, "--http-port takes a port from 1 to 65535"},
        {{"--http-port", "65536"}, "--http-port takes"},
        {{"--kind", "Terminal"}, "--kind takes terminal, central or unknown"},
        {{"--set", "=5"}, "--set takes NAME=VALUE"},
        {{"--set", "S98"}, "--set takes NAME=VALUE"},
        {{"--discovery", "on"}, "--discovery takes bcast, ucast or off"},
        {{"--discovery-delay-ms", "-1"}, "--discovery-delay-ms takes"},
        {{"--mac", "00:1A:2B:00:00"}, "--mac takes"},
        {{"--mac", "00:1A:2B:00:00:GG"}, "--mac takes"},
        {{"--type-code", "256"}, "--type-code takes 0 to 255"},
        {{"--version", "12345"}, "--version takes"},
        {{"--timeout", "0"}, "--timeout takes"},
        {{"--timeout", "nan"}, "--timeout takes"},
        {{"--fault", "127.0.0.1"}, "--fault takes ADDRESS=KIND"},
        {{"--fault", "127.0.0.1=hang"}, "--fault KIND is refuse, always401, silent, post500"},
        {{"--fault", "127.0.0.1=slow", "--fault", "127.0.0.1=silent"},
         "--fault 127.0.0.1 is given twice"},
        {{"--address", "127.0.83.20", "--fault", "127.0.83.21=slow"},
         "--fault 127.0.83.21 names no unit"},
        {{"--password", "secret"}, "unknown option --password"},
        {{"stray"}, "unexpected argument stray"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.args;
        // Cases about --password-file must run without it, or with it last and lacking its value.
        // The rest get a valid password file, so that the option under test is the only thing
        // wrong.
        if (c.message.find("--password-file") == std::string::npos)
            args.insert(args.end(), {"--password-file", password});
        SCOPED_TRACE(::testing::PrintToString(args));
        ChildProcess process(VelsimCommand(args));
        EXPECT_EQ(process.WaitExit(10s), 64);
        EXPECT_NE(process.Output().find("velsim: " + c.message), std::string::npos)
            << process.Output();
    }
}

TEST(Velsim, HelpListsEveryOption)
{
    ChildProcess process(VelsimCommand({"--help"}));
    EXPECT_EQ(process.WaitExit(10s), 0);
    EXPECT_TRUE(process.Output().starts_with("Usage: velsim --password-file FILE"))
        << process.Output();
    // Each name is searched with two spaces before and one after, so --discovery is not found
    // merely because --discovery-delay-ms is listed.
    for (const std::string_view option :
         {"--kind", "--address", "--all-addresses", "--http-port", "--password-file",
          "--settings-file", "--set", "--post-log", "--discovery", "--discovery-delay-ms", "--mac",
          "--type-code", "--version", "--name", "--fault", "--timeout"})
        EXPECT_NE(process.Output().find(std::string("  ") + std::string(option) + " "),
                  std::string::npos)
            << option;
}

// --version HEX is the simulated unit's firmware; without a value it asks for velsim's own.
TEST(Velsim, VersionWithoutAValuePrintsItsOwnVersion)
{
    const std::string password = WriteFile("password", "x");
    // Without a value means alone, at the end, or followed by another option. In the third line
    // --password-file must not be taken as the version.
    const std::vector<std::string> lines[] = {
        {"--version"},
        {"--password-file", password, "--version"},
        {"--version", "--password-file", password},
    };
    for (const auto& args : lines) {
        SCOPED_TRACE(::testing::PrintToString(args));
        ChildProcess process(VelsimCommand(args));
        EXPECT_EQ(process.WaitExit(10s), 0);
        EXPECT_EQ(process.Output(), "velsim " VEL_VERSION "\n");
    }
    // With a value, --version describes the simulated unit, so velsim goes on to check the rest of
    // the command line and complains about the missing password file.
    ChildProcess unitVersion(VelsimCommand({"--version", "16B"}));
    EXPECT_EQ(unitVersion.WaitExit(10s), 64);
    EXPECT_NE(unitVersion.Output().find("velsim: --password-file FILE is required"),
              std::string::npos)
        << unitVersion.Output();
}

TEST(Velsim, UnreadableFilesEndItWithExit1)
{
    // TempPath only makes up a name and creates nothing, so this file does not exist.
    const std::string missing = TempPath("missing");
    // The second line has no equals sign, and the message must point to it by file and line
    // number, hence the :2: expected below.
    const std::string badSettings = WriteFile("settings", "S98=ok\nno separator\n");
    // These command lines are well formed and fail only when the files are read, which is why the
    // exit code is 1 and not 64.
    const std::vector<ArgsCase> cases = {
        {{"--password-file", missing}, "cannot read the password file " + missing},
        {{"--password-file", WriteFile("password", "x"), "--settings-file", missing},
         "cannot read the settings file " + missing},
        {{"--password-file", WriteFile("password", "x"), "--settings-file", badSettings},
         badSettings + ":2: a line must read NAME=VALUE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ChildProcess process(VelsimCommand(c.args));
        EXPECT_EQ(process.WaitExit(10s), 1);
        EXPECT_NE(process.Output().find("velsim: " + c.message), std::string::npos)
            << process.Output();
    }
}

} // namespace
} // namespace vel::test
