/*
 * Checks the functions that pull settings out of a unit's HTML page and take the found texts
 * apart. GetInputValue and GetSelectValue look up a field by name, DecodeHtmlEntities and
 * CodeToChar resolve character references, and ParseStreamUrl and SplitHostPort split stream
 * addresses. The look-ups follow a narrow text pattern and not the full HTML grammar, so many rows
 * fix results that a browser would not give, such as an empty value for a capital tag. Further
 * tests make sure that very large and awkward pages neither lose a value nor cost more than linear
 * work.
 */
#include "core/page_parsing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace vel::core {
namespace {

// One look-up. What describes the case for the failure message, and value is the expected result,
// where an empty text stands both for a field that was not found and for one that is empty.
struct FieldCase {
    std::string what;
    std::string name;
    std::string page;
    std::string value;
};

// Takes the look-up as a function pointer, so that input and select fields share one loop. The
// name goes first and the page second. Both are string views, so swapping them would still
// compile.
void ExpectFields(const std::vector<FieldCase>& cases,
                  std::string (*extract)(std::string_view, std::string_view))
{
    for (const auto& c : cases)
        EXPECT_EQ(extract(c.name, c.page), c.value) << c.what << "\npage: " << c.page;
}

TEST(GetInputValue, UnquotedQuotedAndMissingFields)
{
    ExpectFields(
        {
            {"unquoted after other attributes", "B244",
             "<p>Volume <input type=text name=B244 size=3 value=80></p>", "80"},
            {"name in quotes", "B244", R"(<input type=text name="B244" size=3 value=80>)", ""},
            {"name followed by >", "B244", "<input value=80 name=B244>", ""},
            {"value before name", "B244", "<input value=80 name=B244 size=3>", ""},
            {"no value", "B244", "<input type=text name=B244 size=3>", ""},
            {"quoted URL", "S800",
             R"(<input type=text name=S800 size=40 value="rtp://0.0.0.0:5555">)",
             "rtp://0.0.0.0:5555"},
            {"unquoted dotted address stops at the first non-word byte", "S944",
             "<input type=text name=S944 value=0.0.0.0>", "0"},
            {"empty quoted value", "S900", R"(<input type=text name=S900 value="">)", ""},
            {"circumflex in quoted value", "S98", R"(<input name=S98 value="a^b">)", ""},
            {"quoted Cyrillic value kept byte for byte", "S98",
             R"(<input name=S98 value="Зал №1">)", "Зал №1"},
            {"entities in quoted value", "S98",
             R"(<input type=text name=S98 value="Hall&#32;1&#10;">)", "Hall 1"},
            {"> inside a quoted value ends the tag", "S98", R"(<input name=S98 value="a>b">)", ""},
            {"last value= of the tag", "B1", "<input name=B1 value=1 data-value=2>", "2"},
            {"line breaks between attributes", "B244",
             "<input\r\n  type=text\r\n  name=B244\r\n  value=80\r\n>", "80"},
            {"tab after the name", "B244", "<input name=B244\tvalue=80>", "80"},
            {"tag never closed", "B244", "<input name=B244 value=80", ""},
            {"any tag that begins with <input", "B244", "<inputbox name=B244 value=80>", "80"},
            {"capital tag", "B244", "<INPUT type=text name=B244 value=80>", ""},
            {"capital NAME", "B244", "<input type=text NAME=B244 value=80>", ""},
            {"capital VALUE", "B244", "<input type=text name=B244 VALUE=80>", ""},
            {"name is case-sensitive", "b244", "<input type=text name=B244 value=80>", ""},
            {"longer name is another field", "B1",
             "<input name=B10 value=5><input name=B1 value=7>", "7"},
            {"unquoted value followed by a sign", "W511", "<input name=W511 value=4444/>", "4444"},
            {"empty name finds nothing", "", "<input name=B1 value=7>", ""},
        },
        GetInputValue);
}

TEST(GetInputValue, VerticalTabIsNotWhiteSpace)
{
    // White space after the name includes the form feed but not the vertical tab, so the two pages
    // differ in one byte and in their result.
    EXPECT_EQ(GetInputValue("B244", "<input name=B244\x0bvalue=80>"), "");
    EXPECT_EQ(GetInputValue("B244", "<input name=B244\fvalue=80>"), "80");
    EXPECT_EQ(GetInputValue("S98", "<input name=S98\x0bvalue=\"x\">"), "");
    // The literal is split after \x0b because a hex escape takes as many hex digits as follow, and
    // the c of checked is one. Joined, it would name a different character.
    EXPECT_EQ(GetInputValue("X", "<input type=radio name=X value=1\x0b"
                                 "checked>"),
              "");
    EXPECT_EQ(GetInputValue("X", "<input type=radio name=X value=1\nchecked>"), "1");
}

TEST(GetInputValue, FirstFieldThatFitsItsPatternWins)
{
    // A field that does not fit the pattern does not end the search. In the second row the empty
    // quoted value is passed over and the next field of the same name gives 20. Once a field fits,
    // later ones are ignored, the opposite of GetSelectValue, where the last list wins.
    ExpectFields(
        {
            {"two fields of one name", "B0", "<input name=B0 value=10><input name=B0 value=20>",
             "10"},
            {"first field does not fit", "B0",
             R"(<input name=B0 value=""><input name=B0 value=20>)", "20"},
            {"first field names another parameter", "B0",
             "<input name=B01 value=1><input name=B0 value=2><input name=B0 value=3>", "2"},
        },
        GetInputValue);
}

TEST(GetInputValue, RadioGroupsCheckBoxesAndQuotedRadios)
{
    // All three radios share a name, so the value alone cannot tell which is set. An unquoted
    // type=radio counts only if checked comes after its value, separated by white space, which
    // gives 1 here.
    const std::string group = "<input type=radio name=B277b7 value=0>"
                              "<input type=radio name=B277b7 value=1 checked>"
                              "<input type=radio name=B277b7 value=2>";
    // The same group with nothing checked. It must give an empty text and not fall back on the
    // first radio, unlike a check box, whose value is returned whether it is checked or not.
    const std::string unchecked = "<input type=radio name=B277b7 value=0>"
                                  "<input type=radio name=B277b7 value=1>"
                                  "<input type=radio name=B277b7 value=2>";
    ExpectFields(
        {
            {"checked radio of three", "B277b7", group, "1"},
            {"no radio checked", "B277b7", unchecked, ""},
            {"checked before the value", "X", "<input type=radio checked name=X value=1>", ""},
            {"checked=checked", "X", "<input type=radio name=X value=5 checked=checked>", "5"},
            {"quoted radio read checked or not", "X",
             R"(<input type=radio name=X value="1"><input type=radio name=X value="2" checked>)",
             "1"},
            {"quoted type is not a radio test", "X", R"(<input type="radio" name=X value=2>)", "2"},
            {"unchecked check box gives its value", "B277b6",
             "<input type=checkbox name=B277b6 value=1>", "1"},
            {"checked check box", "B277b6", "<input type=checkbox name=B277b6 value=0 checked>",
             "0"},
        },
        GetInputValue);
}

TEST(GetSelectValue, SelectedOptionOfTheNamedList)
{
    // Closes the list after the options. The closing tag is needed for a match, so the rows about
    // unclosed or capital tags write out their page in full.
    const auto list = [](const std::string& head, const std::string& options) {
        return head + options + "</select>";
    };
    const std::string b505 = "<select name=B505>";
    // An option counts when its value is unquoted and the whole word selected follows it. The name
    // of the list is matched as a prefix: asking for B505 also finds B5050, but asking for B5050
    // does not find B505. The last two rows put lists side by side and check that a search stays
    // within its own </select>, so that an option of B527 is never reported for B528.
    ExpectFields(
        {
            {"selected 16", "B505",
             list(b505, "<option value=8>64</option><option value=12>96</option>"
                        "<option value=16 selected>128</option>"),
             "16"},
            {"none selected", "B505",
             list(b505, "<option value=8>64</option><option value=12>96</option>"), ""},
            {"quoted name", "B505",
             list(R"(<select name="B505" size=1>)", "<option value=24 selected>192</option>"),
             "24"},
            {"name after other attributes, across a line break", "B505",
             list("<select\n  id=rate class=wide\n  name=B505>",
                  "\n<option value=8>64</option>\n<option value=40 selected>320</option>\n"),
             "40"},
            {"selected=selected", "B505",
             list(b505, R"(<option value=32 selected="selected">256</option>)"), "32"},
            {"selected before value", "B505", list(b505, "<option selected value=16>x</option>"),
             ""},
            {"quoted option value", "B505", list(b505, R"(<option value="16" selected>x</option>)"),
             ""},
            {"selectedness is a whole word", "B505",
             list(b505, "<option value=16 selectedx>x</option>"), ""},
            {"two selected options: the last", "B527",
             list("<select name=B527>", "<option value=6 selected>a</option>"
                                        "<option value=7 selected>b</option>"),
             "7"},
            {"name is a prefix of the list's name", "B505",
             list("<select name=B5050>", "<option value=9 selected>x</option>"), "9"},
            {"list's name is a prefix of the name", "B5050",
             list(b505, "<option value=9 selected>x</option>"), ""},
            {"no white space after <select", "B505",
             list("<select/name=B505>", "<option value=9 selected>x</option>"), ""},
            {"vertical tab after <select", "B505",
             list("<select\x0bname=B505>", "<option value=9 selected>x</option>"), ""},
            {"capital tags", "B505",
             "<SELECT name=B505><OPTION value=9 selected>x</OPTION></SELECT>", ""},
            {"list never closed", "B505", "<select name=B505><option value=9 selected>x</option>",
             ""},
            {"other lists around it", "B528",
             list("<select name=B527>", "<option value=6 selected>a</option>") +
                 list("<select name=B528>", "<option value=3 selected>b</option>") +
                 list("<select name=B529>", "<option value=7 selected>c</option>"),
             "3"},
            {"a list's option does not leak into the next list", "B528",
             list("<select name=B527>", "<option value=6 selected>a</option>") +
                 list("<select name=B528>", "<option value=3>b</option>"),
             ""},
        },
        GetSelectValue);
}

// A list fits only if one of its options is selected. Of several lists with the same name the last
// that fits decides, so a later list without a selection does not erase the value found before it.
TEST(GetSelectValue, LastListThatFitsDecides)
{
    const std::string first = "<select name=B505><option value=8>64</option>"
                              "<option value=12 selected>96</option></select>";
    const std::string second = "<select name=B505><option value=8>64</option>"
                               "<option value=16 selected>128</option></select>";
    const std::string secondNone = "<select name=B505><option value=8>64</option>"
                                   "<option value=16>128</option></select>";
    EXPECT_EQ(GetSelectValue("B505", first + "<p>between</p>" + second), "16");
    EXPECT_EQ(GetSelectValue("B505", first + secondNone), "12");
    EXPECT_EQ(GetSelectValue("B505", secondNone + first), "12");
}

TEST(GetSelectValue, NameIsMatchedLiterally)
{
    // The option text holds each name, so only the name test can tell them apart.
    const std::string page =
        "<select name=B505><option value=16 selected>B.05 B5* ( a.b</option>"
        "</select><select name=a.b><option value=7 selected>x</option></select>";
    // These names hold characters with a meaning in regular expressions. Taken as a pattern, B.05
    // would match B505, and a lone bracket would be an error. Both must simply find nothing, while
    // a.b finds the list that really has that name.
    EXPECT_EQ(GetSelectValue("B505", page), "16");
    EXPECT_EQ(GetSelectValue("B.05", page), "");
    EXPECT_EQ(GetSelectValue("B5*", page), "");
    EXPECT_EQ(GetSelectValue("(", page), "");
    EXPECT_EQ(GetSelectValue("a.b", page), "7");
}

// Sizes far beyond a unit's page: the searches must neither give up nor lose a value.
TEST(PageSearch, LargeListsTagsAndPagesKeepTheirValues)
{
    std::string longList = "<select name=B505>";
    for (int i = 0; i < 20000; ++i) {
        // Only entry 1 is marked, close to the start, so the search has to carry its value across
        // almost 20000 further options to the end of the list.
        longList += "<option value=" + std::to_string(i) + (i == 1 ? " selected" : "") + ">Entry " +
                    std::to_string(i) + "</option>\n";
    }
    longList += "</select>";
    ASSERT_GT(longList.size(), 512u * 1024);
    EXPECT_EQ(GetSelectValue("B505", longList), "1");

    std::string unselected = longList;
    // The 9 is the length of " selected" with its leading blank. Only one option has the mark, so
    // removing the first leaves a list of the same size with nothing selected.
    unselected.replace(unselected.find(" selected"), 9, "");
    EXPECT_EQ(GetSelectValue("B505", unselected), "");
    // The rule that the last fitting list decides, at full size: the second list has no selection
    // and must not hide the 1 of the first.
    EXPECT_EQ(GetSelectValue("B505", longList + unselected), "1");
    EXPECT_EQ(GetSelectValue("B505", unselected +
                                         "<select name=B505><option value=24 selected>x</option>"
                                         "</select>"),
              "24");

    // One mebibyte of text as a single quoted value. It must come back whole, so the comparison
    // covers its full length and not just its start.
    const std::string bigValue(1 << 20, 'x');
    EXPECT_EQ(GetInputValue("S98", "<input type=text name=S98 value=\"" + bigValue + "\">"),
              bigValue);
    // Here the gap between name and value is a mebibyte of blanks, which the search must cross
    // without giving up.
    EXPECT_EQ(GetInputValue("B244", "<input type=text name=B244 " + std::string(1 << 20, ' ') +
                                        "value=80>"),
              "80");

    // The names run from B1000 to B20999, and 11000 of them begin with B1. None may be taken for
    // B1 itself, which comes last, so the search has to reject them all before it finds 42.
    std::string manyFields;
    for (int i = 0; i < 20000; ++i)
        manyFields += "<input type=text name=B" + std::to_string(1000 + i) + " value=1>\n";
    manyFields += "<input type=text name=B1 value=42>";
    EXPECT_EQ(GetInputValue("B1", manyFields), "42");
}

// Pages built to make a backtracking search retry every later position from every earlier
// one: the read-out's look-ups must stay linear (a quadratic search took minutes on these).
TEST(PageSearch, CraftedPagesCostWorkLinearInTheirSize)
{
    // The text of ten name attributes. Placed in one tag, it makes each of the ten look-ups below
    // meet its own name, so none can stop early for lack of a matching list.
    std::string listNames;
    for (const char* name :
         {"B486", "B505", "B527", "B528", "B529", "B530", "B531", "B532", "B533", "B534"})
        listNames += std::string("name=") + name + " ";
    // Builds a list whose options are never closed with >. Each one looks like a selected option
    // until its end is missing, so no option fits and the expected result is an empty text. With
    // 100000 options of 25 bytes the page is about 2.5 million bytes long.
    const auto openOptions = [](const std::string& names, int count) {
        std::string page = "<select " + names + ">";
        for (int i = 0; i < count; ++i)
            page += "<option value=1 selected ";
        return page + "</select>";
    };
    // Five lists in a row, each with all ten names, so that the work of starting again at a later
    // list is measured too.
    std::string fiveLists;
    for (int i = 0; i < 5; ++i)
        fiveLists += openOptions(listNames, 20000);
    // One tag with 100000 pairs of name and value. Each value starts with a minus sign, which is
    // not a word character, so B0 is found again and again but never gets a value.
    std::string tagOfNames = "<input ";
    for (int i = 0; i < 100000; ++i)
        tagOfNames += "name=B0 value=-";
    tagOfNames += ">";

    for (const std::string& page : {openOptions("name=B505", 100000), fiveLists, tagOfNames}) {
        // Keeps the pages large enough for the limit to mean something. On a small page even
        // quadratic work could stay within a fixed factor.
        ASSERT_GT(page.size(), 1000u * 1000);
        // Each look-up examines each byte a few times at most, not once per earlier position.
        const auto expectLinear = [&page](const PageScanMeter& meter) {
            // The lower bound proves that the meter really counted the search, since a meter stuck
            // at zero would satisfy any upper limit. The upper bound of 16 passes is generous for
            // a linear search, while a quadratic one over a million bytes would exceed it many
            // thousand times. Counting bytes and not time keeps the result the same on slow
            // machines.
            EXPECT_GE(meter.Bytes(), page.size());
            EXPECT_LE(meter.Bytes(), 16 * page.size());
        };
        for (const char* name :
             {"B486", "B505", "B527", "B528", "B529", "B530", "B531", "B532", "B533", "B534"}) {
            // Made before the look-up and read after it, one for each search, because the limit
            // applies to a single look-up and not to the sum over all names.
            const PageScanMeter meter;
            EXPECT_EQ(GetSelectValue(name, page), "");
            expectLinear(meter);
        }
        for (const char* name : {"B0", "B1", "S98", "S800"}) {
            const PageScanMeter meter;
            EXPECT_EQ(GetInputValue(name, page), "");
            expectLinear(meter);
        }
    }
}

TEST(DecodeHtmlEntities, TwoAndThreeDigitReferencesOnly)
{
    // Only decimal references of two or three digits are replaced, and those outside the codes 32
    // to 126 vanish, so a&#200;b becomes ab. Others stay as text, named ones included. The text is
    // decoded once, from left to right: in &#38;#65; the first reference gives &, and the &#65;
    // that this forms is not decoded again. In &#&#65; the broken start is kept and the search
    // goes on right behind it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Hall&#32;1&#10;", "Hall 1"},
        {"&#65;&#066;", "AB"},
        {"&#9;", "&#9;"},
        {"&#1234;", "&#1234;"},
        {"&#0065;", "&#0065;"},
        {"&#x41;", "&#x41;"},
        {"&amp;", "&amp;"},
        {"a&#200;b", "ab"},
        {"&#31;&#127;&#126;&#032;", "~ "},
        {"&#65", "&#65"},
        {"&#&#65;", "&#A"},
        {"&#38;#65;", "&#65;"},
        {"plain text", "plain text"},
        {"", ""},
        {"Зал&#32;1", "Зал 1"},
    };
    for (const auto& [text, decoded] : cases)
        EXPECT_EQ(DecodeHtmlEntities(text), decoded) << text;
}

TEST(CodeToChar, PrintableAsciiOnly)
{
    // Anything but a number from 32 to 126 gives an empty text. A leading plus sign and leading
    // zeros are accepted, a leading blank is not, and a number too long for an integer gives an
    // empty text and no error.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"31", ""},   {"32", " "},
        {"65", "A"},  {"065", "A"},
        {"126", "~"}, {"127", ""},
        {"0", ""},    {"", ""},
        {"abc", ""},  {"6a", ""},
        {" 65", ""},  {"-65", ""},
        {"+65", "A"}, {"99999999999999999999999", ""},
    };
    for (const auto& [digits, character] : cases)
        EXPECT_EQ(CodeToChar(digits), character) << '"' << digits << '"';
}

struct UrlCase {
    std::string url;
    int type;
    std::string address;
    // Text, not a number, so that the port comes back as written: 05004 keeps its zero. For HTTP
    // addresses it is 0, as the port stays inside the URL.
    std::string port;
};

TEST(ParseStreamUrl, KnownForms)
{
    const std::vector<UrlCase> cases = {
        {"HTTP://10.0.0.1:8000/stream", kStreamHttp, "HTTP://10.0.0.1:8000/stream", "0"},
        {"http", kStreamHttp, "http", "0"},
        {"hTtPs://radio.example/x", kStreamHttp, "hTtPs://radio.example/x", "0"},
        {"rtp://0.0.0.0:5555", kStreamRtpAny, "0.0.0.0", "5555"},
        {"rtp://239.1.2.3:5004", kStreamRtpMulticast, "239.1.2.3", "5004"},
        {"rtp://224.0.1.0:1", kStreamRtpMulticast, "224.0.1.0", "1"},
        {"rtp://239.255.255.255:05004", kStreamRtpMulticast, "239.255.255.255", "05004"},
        {"brtp://192.168.0.10:4444", kStreamBrtpHost, "192.168.0.10", "4444"},
        {"brtp://192.168.000.010:4444", kStreamBrtpHost, "192.168.000.010", "4444"},
        {"brtp://0.0.0.0:4444", kStreamBrtpHost, "0.0.0.0", "4444"},
    };
    for (const auto& c : cases) {
        const auto parsed = ParseStreamUrl(c.url);
        // An assertion that stops the test, because the lines after it dereference the result.
        ASSERT_TRUE(parsed.has_value()) << c.url;
        EXPECT_EQ(parsed->streamType, c.type) << c.url;
        EXPECT_EQ(parsed->address, c.address) << c.url;
        EXPECT_EQ(parsed->port, c.port) << c.url;
    }
}

TEST(ParseStreamUrl, AnythingElseIsUnknown)
{
    const std::vector<std::string> unknown = {
        "rtp://192.168.0.10:5004",
        "brtp://239.1.2.3:4444",
        "udp://0.0.0.0:5555",
        "rtp://0.0.0.0:5555/",
        "rtp://0.0.0.0:5555\n",
        "rtp://0.0.0.0:5555\r\n",
        "rtp://0.0.0.0:5555 ",
        " rtp://0.0.0.0:5555",
        "RTP://0.0.0.0:5555",
        "Brtp://192.168.0.10:1",
        "rtp://224.0.0.1:5004",
        "rtp://240.0.0.1:5004",
        "rtp://256.1.1.1:5004",
        "brtp://224.0.1.1:4444",
        "brtp://192.168.0.300:4444",
        "rtp://0.0.0.0:",
        "rtp://0.0.0.0",
        "rtp://0.0.0.0:55a",
        "rtp:/0.0.0.0:5555",
        "://0.0.0.0:5555",
        "htt",
        "",
        "\nrtp://0.0.0.0:5555",
        "rtp://0.0.0.0:5555\nrtp://0.0.0.0:1",
    };
    for (const auto& url : unknown)
        EXPECT_FALSE(ParseStreamUrl(url).has_value()) << '"' << url << '"';
}

TEST(SplitHostPort, FirstAddressAndPortInTheText)
{
    const std::vector<std::pair<std::string, HostPort>> cases = {
        {"192.168.0.10:4444", {"192.168.0.10", "4444"}},
        {"x 10.0.0.1:80 y", {"10.0.0.1", "80"}},
        {"brtp://192.168.0.10:4444", {"192.168.0.10", "4444"}},
        {"999.1.1.1:5", {"999.1.1.1", "5"}},
        {"1234.1.1.1:80", {"234.1.1.1", "80"}},
        {"1.2.3.4:80:90", {"1.2.3.4", "80"}},
        {"1.2.3.4:9 5.6.7.8:10", {"1.2.3.4", "9"}},
    };
    for (const auto& [text, expected] : cases) {
        const auto split = SplitHostPort(text);
        ASSERT_TRUE(split.has_value()) << text;
        EXPECT_EQ(split->address, expected.address) << text;
        EXPECT_EQ(split->port, expected.port) << text;
    }
    // Both parts are required: four groups of digits, then a colon with at least one digit. A host
    // name is not an address, so host:80 gives nothing.
    for (const std::string text : {"192.168.0.10", "1.2.3.4:", "1.2.3:80", "", "host:80"})
        EXPECT_FALSE(SplitHostPort(text).has_value()) << '"' << text << '"';
}

} // namespace
} // namespace vel::core
