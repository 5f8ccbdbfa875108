/*
 * Builds the HTML that a simulated unit serves: the configuration form, the status page, the
 * answer to a post and two bare error pages. For the form, RenderConfigPage hands its output
 * string and the settings list to a PageWriter; the Write functions choose sections and parameter
 * names, and the writer looks up each value and picks its markup. The settings are only read, and
 * no state is kept between calls. Sections share open tables, so their order matters. How a value
 * is quoted matters more than how it looks, because the configurator reads the values back out of
 * the markup.
 */
#include "velsim/page_rendering.h"

#include <algorithm>
#include <array>

#include "velsim/unit_parameters.h"

namespace vel::velsim {
namespace {

// AppendHead copies this into the page, so a page built with it needs no second request for a
// style sheet.
constexpr std::string_view kStyle = R"(<style>
body { font-family: Verdana, Arial, sans-serif; font-size: 12px; background: #f4f4f0; margin: 0; }
#header { background: #1d3f6e; color: #ffffff; padding: 8px 16px; }
#header h1 { font-size: 18px; margin: 0 0 2px 0; }
#menu { background: #d7dfe9; padding: 4px 16px; }
#menu a { color: #1d3f6e; margin-right: 12px; text-decoration: none; }
table.settings { border-collapse: collapse; margin: 10px 16px; min-width: 600px; }
table.settings th { background: #d7dfe9; text-align: left; padding: 4px 8px; }
table.settings td { padding: 3px 8px; border-bottom: 1px solid #e0e0e0; }
td.label { width: 230px; color: #333333; }
input.octet { width: 32px; text-align: right; }
input.url { width: 300px; }
.note { color: #777777; font-size: 11px; }
.buttons { margin: 12px 16px 24px 16px; }
</style>
)";

// Parameters that the configurator only ever writes; a unit takes them and never shows them.
constexpr auto kWriteOnly = std::to_array<std::string_view>(
    {"L", "a", "P1", "S122", "S130", "S138", "S146", "W283", "B504"});

// One entry of a list or radio group. The value is compared as text with the stored one and is
// what the form posts; the label is only shown. Option writes the value without quotes, so values
// in these tables have to be words in the sense of IsWord.
struct Choice {
    std::string_view value;
    std::string_view label;
};

constexpr auto kOnOff = std::to_array<Choice>({{"0", "Off"}, {"1", "On"}});
// Reversed against kOnOff: 0 means Yes here, so a stored "1" selects No.
constexpr auto kSpeakAddress = std::to_array<Choice>({{"0", "Yes"}, {"1", "No"}});
// The stored number is the rate divided by 8 kbit/s: 16 selects 128 kbit/s and 40 selects 320
// kbit/s.
constexpr auto kBitrates = std::to_array<Choice>({{"8", "64 kbit/s"},
                                                  {"12", "96 kbit/s"},
                                                  {"16", "128 kbit/s"},
                                                  {"20", "160 kbit/s"},
                                                  {"24", "192 kbit/s"},
                                                  {"32", "256 kbit/s"},
                                                  {"40", "320 kbit/s"}});
// Matching is by text, not by number: a stored "07" does not select "7" but gets an extra entry of
// its own from Select.
constexpr auto kSlotModes = std::to_array<Choice>({{"0", "Disabled"},
                                                   {"1", "Unicast"},
                                                   {"2", "Multicast"},
                                                   {"3", "On request"},
                                                   {"4", "Unicast, fixed"},
                                                   {"5", "Multicast, fixed"},
                                                   {"6", "Send and request"},
                                                   {"7", "Listen for request"}});

// Parameter names of one slot. WriteEncoder looks at address[1] alone to tell the two address
// forms apart, so a slot with one text must leave it empty and a slot with four bytes must name
// all four.
struct SlotFields {
    std::string_view mode;
    std::array<std::string_view, 4> address; // one dotted text, or four bytes
    std::string_view port;
};
// The position gives the slot number on the page, starting at 1. Names left out, as after
// {"S944"}, are empty views. Each name used here must also be in params::kShown, or WriteOthers
// would show a stored value a second time.
constexpr std::array<SlotFields, 8> kSlots = {{
    {"B527", {"S944"}, "W511"},
    {"B528", {"S1042"}, "W513"},
    {"B529", {"S1140"}, "W515"},
    {"B530", {"S1238"}, "W517"},
    {"B531", {"B469", "B470", "B471", "B472"}, "W519"},
    {"B532", {"B473", "B474", "B475", "B476"}, "W521"},
    {"B533", {"B477", "B478", "B479", "B480"}, "W523"},
    {"B534", {"B481", "B482", "B483", "B484"}, "W525"},
}};

// A value the configurator can read without quotes: one or more of A-Z, a-z, 0-9 and "_".
bool IsWord(std::string_view value)
{
    return !value.empty() && std::ranges::all_of(value, [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
               c == '_';
    });
}

std::string Title(UnitKind kind)
{
    // Without a default label a compiler can warn when a new kind is not handled. The return after
    // the switch covers a value that is none of the enumerators.
    switch (kind) {
    case UnitKind::Terminal:
        return "VEL-500 TN";
    case UnitKind::Central:
        return "VEL-500 GL";
    case UnitKind::Unknown:
        return "VEL-500";
    }
    return {};
}

// Appends form markup to a string and takes the values from a settings list. Both belong to the
// caller and are held by reference, so they must outlive the writer. RenderConfigPage also appends
// to the same string directly, so the order of the calls is the order of the markup. Callers pair
// RowStart with RowEnd and open and close the tables themselves.
class PageWriter {
public:
    static constexpr int kShortField = 5; // octets and ports: the field is as long as its text

    PageWriter(const core::SettingsList& settings, std::string& out)
        : m_settings(settings), m_out(out)
    {
    }

    void Section(std::string_view title)
    {
        // The title is not escaped, so it must already be valid HTML; the callers pass literals.
        m_out.append("<tr><th colspan=2>").append(title).append("</th></tr>\n");
    }

    void RowStart(std::string_view label)
    {
        // The label is not escaped either. Callers pass fixed texts, except WriteOthers, which
        // first checks the parameter name with IsWord.
        m_out.append("<tr><td class=label>").append(label).append("</td><td>");
    }
    void RowEnd() { m_out.append("</td></tr>\n"); }

    // A text field; a quoted value keeps dots, spaces and every other byte of a text.
    void Input(std::string_view name, int size, std::string_view cssClass = {})
    {
        const std::string value = m_settings.Value(name);
        // A name starting with S marks a text, which is quoted even when it happens to be a word:
        // S98 gives value="unit1". Other parameters are quoted only when they must be: B244 gives
        // value=75, but value="" when empty.
        const bool quoted = name.starts_with('S') || !IsWord(value);
        m_out.append("<input type=text name=").append(name);
        m_out.append(" size=").append(std::to_string(size));
        // Sizes 3 and 5 are also the length limit. Sizes 15, 32 and 40 all allow 64 characters, so
        // those fields take more text than they show at once.
        m_out.append(" maxlength=").append(std::to_string(size <= kShortField ? size : 64));
        if (!cssClass.empty())
            m_out.append(" class=").append(cssClass);
        if (quoted)
            m_out.append(" value=\"").append(EscapeQuotedValue(value)).append("\">");
        else
            m_out.append(" value=").append(value).append(">");
    }

    void Octets(const params::Octets& group)
    {
        // Each byte is a parameter of its own, so one address is posted as four fields. The dots
        // are only text between them and are not part of any value.
        for (std::size_t i = 0; i < group.size(); ++i) {
            if (i > 0)
                m_out.append(".");
            Input(group[i], 3, "octet");
        }
    }

    template <std::size_t N> void Radio(std::string_view name, const std::array<Choice, N>& choices)
    {
        const std::string value = m_settings.Value(name);
        for (const auto& choice : choices)
            RadioButton(name, choice.value, choice.label, choice.value == value);
        // A stored value that matches no choice gets a checked button of its own, so submitting
        // the unchanged form posts it back instead of losing it. An empty value checks no button.
        if (!value.empty() &&
            std::ranges::none_of(choices, [&](const Choice& c) { return c.value == value; }))
            RadioButton(name, value, value, true);
    }

    // A value that is not a word cannot be selected in a way the configurator reads; the
    // list then has no selection, which it reads as empty.
    template <std::size_t N>
    void Select(std::string_view name, const std::array<Choice, N>& choices)
    {
        const std::string value = m_settings.Value(name);
        m_out.append("<select name=").append(name).append(" size=1>\n");
        for (const auto& choice : choices)
            Option(choice.value, choice.label, choice.value == value);
        // The IsWord test also protects Option, which writes the value without quotes. A stored
        // bit rate of 10 becomes an extra selected entry labelled "10", while an empty value or
        // "1.5" adds no entry.
        if (IsWord(value) &&
            std::ranges::none_of(choices, [&](const Choice& c) { return c.value == value; }))
            Option(value, value, true);
        m_out.append("</select>");
    }

    void Raw(std::string_view html) { m_out.append(html); }

private:
    void RadioButton(std::string_view name, std::string_view value, std::string_view label,
                     bool checked)
    {
        // The quoted branch serves the extra button from Radio, whose value can be any stored
        // text. That text is the label as well, which is why the label is escaped.
        m_out.append("<input type=radio name=").append(name);
        if (IsWord(value))
            m_out.append(" value=").append(value);
        else
            m_out.append(" value=\"").append(EscapeQuotedValue(value)).append("\"");
        m_out.append(checked ? " checked> " : "> ").append(EscapeQuotedValue(label)).append(" ");
    }

    void Option(std::string_view value, std::string_view label, bool selected)
    {
        // Relies on Select to pass nothing but words: the values of the choice tables, or a stored
        // value that has passed IsWord.
        m_out.append("<option value=").append(value).append(selected ? " selected>" : ">");
        m_out.append(EscapeQuotedValue(label)).append("</option>\n");
    }

    const core::SettingsList& m_settings;
    std::string& m_out;
};

// Expects an open two-column table and leaves it open, as WriteReceiver and WriteIdentification
// do, so these three can follow each other in any order.
void WriteNetwork(PageWriter& page)
{
    page.Section("Network");
    page.RowStart("IP address (0.0.0.0 = DHCP)");
    page.Octets(params::kOwnAddress);
    page.RowEnd();
    page.RowStart("Subnet mask");
    page.Octets(params::kMask);
    page.RowEnd();
    page.RowStart("Gateway");
    page.Octets(params::kGateway);
    page.RowEnd();
    page.RowStart("DNS server");
    page.Octets(params::kDns);
    page.RowEnd();
    page.RowStart("Announce IP address at start");
    page.Radio(params::kSonicIp, kSpeakAddress);
    page.RowEnd();
}

void WriteReceiver(PageWriter& page)
{
    page.Section("Audio receiver");
    constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kSources = {{
        {"Stream source 1", params::kFirstStream},
        {"Stream source 2", params::kStream},
        {"Stream source 3", params::kThirdStream},
    }};
    for (const auto& [label, name] : kSources) {
        page.RowStart(label);
        page.Input(name, 40, "url");
        page.RowEnd();
    }
    // Size 3 limits typing to three characters, just enough for 100.
    page.RowStart("Volume (0-100)");
    page.Input(params::kVolume, 3);
    page.RowEnd();
}

// The host name and the device name are separate parameters. They start out equal in
// DefaultSettings, but a post can change one without the other.
void WriteIdentification(PageWriter& page)
{
    page.Section("Identification");
    page.RowStart("DHCP host name");
    page.Input(params::kDhcpName, 32);
    page.RowEnd();
    page.RowStart("Device name");
    page.Input(params::kDeviceName, 32);
    page.RowEnd();
    page.RowStart("SNMP location");
    page.Input(params::kSnmpLocation, 32);
    page.RowEnd();
}

// Starts in the two-column table that the caller left open, closes it after the bit rate and opens
// a four-column table for the slots. That table is still open on return, so two-column rows that
// follow need a new table first.
void WriteEncoder(PageWriter& page)
{
    page.Section("Audio encoder");
    page.RowStart("Encoder");
    page.Select(params::kEncoder, kOnOff);
    page.RowEnd();
    page.RowStart("Bit rate");
    page.Select(params::kBitrate, kBitrates);
    page.RowEnd();
    page.Raw("</table>\n<table class=settings>\n"
             "<tr><th>Slot</th><th>Mode</th><th>Destination</th><th>Port</th></tr>\n");
    int number = 0;
    for (const auto& slot : kSlots) {
        page.Raw("<tr><td>" + std::to_string(++number) + "</td><td>");
        page.Select(slot.mode, kSlotModes);
        page.Raw("</td><td>");
        if (slot.address[1].empty())
            page.Input(slot.address[0], 15);
        else
            page.Octets(slot.address);
        page.Raw("</td><td>");
        page.Input(slot.port, 5);
        page.Raw("</td></tr>\n");
    }
}

// Stored parameters that the page has no place for, so that whatever was written reads back.
void WriteOthers(PageWriter& page, const core::SettingsList& settings)
{
    // Write-only names count as having a place, which keeps them off the page even when they are
    // stored.
    const auto hasPlace = [](std::string_view name) {
        return std::ranges::find(params::kShown, name) != params::kShown.end() ||
               std::ranges::find(kWriteOnly, name) != kWriteOnly.end();
    };
    bool any = false;
    for (const auto& line : settings.Lines()) {
        const core::NameValue nv = core::SplitLine(line);
        // A line without a separator has no value to show. The name must be a word because Input
        // writes it as an unquoted attribute and RowStart as plain text; an empty name fails the
        // same test.
        if (!nv.hasSeparator || !IsWord(nv.name) || hasPlace(nv.name))
            continue;
        // Written at the first match only, so a unit without extra parameters gets no empty table.
        // The closing tag ends the table that the section before left open.
        if (!any)
            page.Raw("</table>\n<table class=settings>\n<tr><th colspan=2>Other</th></tr>\n");
        any = true;
        page.RowStart(nv.name);
        page.Input(nv.name, 32);
        page.RowEnd();
    }
}

// Leaves the body element open; each caller writes the closing tags. The title is not escaped, and
// callers build it from Title and literals.
void AppendHead(std::string& out, std::string_view title)
{
    out.append("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>");
    out.append(title).append("</title>\n").append(kStyle).append("</head>\n<body>\n");
}

void AppendHeader(std::string& out, UnitKind kind, std::string_view subtitle)
{
    out.append("<div id=\"header\"><h1>").append(Title(kind)).append("</h1>");
    out.append(subtitle).append("</div>\n");
    // The links are relative and spelled out here, so they must be kept equal to
    // params::kStatusPage and params::kConfigPage by hand.
    out.append("<div id=\"menu\"><a href=\"status\">Status</a>"
               "<a href=\"uiadvanced.html\">Advanced settings</a></div>\n");
}

} // namespace

std::string EscapeQuotedValue(std::string_view value)
{
    std::string escaped;
    escaped.reserve(value.size());
    // Each input byte is looked at once, so the "&" of an inserted reference is not escaped again:
    // a<b&c becomes a&#60;b&#38;c. The bytes of multi-byte UTF-8 characters match no case and pass
    // unchanged.
    for (const char c : value) {
        switch (c) {
        case '"':
            escaped.append("&#34;");
            break;
        case '&':
            escaped.append("&#38;");
            break;
        case '<':
            escaped.append("&#60;");
            break;
        case '>':
            escaped.append("&#62;");
            break;
        case '^':
            escaped.append("&#94;");
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::string RenderConfigPage(UnitKind kind, const core::SettingsList& settings)
{
    std::string out;
    // Only a hint that saves regrowth; a longer page still fits.
    out.reserve(24 * 1024);
    AppendHead(out, Title(kind) + " - Advanced settings");
    AppendHeader(out, kind, "Advanced settings");
    // The action must stay equal to params::kSetupPage, which is not used here.
    out.append("<form method=post action=\"setup.cgi\" name=advanced>\n<table class=settings>\n");
    PageWriter page(settings, out);
    WriteNetwork(page);
    // Each kind shows its own part of the unit first.
    if (kind == UnitKind::Central) {
        WriteEncoder(page);
        // WriteEncoder has left the four-column slot table open, and the two-column sections below
        // need one of their own. In the other branch it comes last, so no such step is needed.
        page.Raw("</table>\n<table class=settings>\n");
        WriteReceiver(page);
        WriteIdentification(page);
    } else {
        // An Unknown unit takes this layout too, just as DefaultSettings gives it the terminal
        // values.
        WriteReceiver(page);
        WriteIdentification(page);
        WriteEncoder(page);
    }
    WriteOthers(page, settings);
    // The first tag closes whichever table was opened last, be it the slots, the identification or
    // "Other".
    out.append("</table>\n<div class=\"buttons\"><input type=submit value=\"Apply\"> "
               "<input type=reset value=\"Undo\"></div>\n"
               "<p class=\"note\">Changes take effect after the unit restarts.</p>\n"
               "</form>\n</body>\n</html>\n");
    return out;
}

std::string RenderStatusPage(UnitKind kind, const UnitIdentity& identity,
                             std::int64_t uptimeSeconds)
{
    // The ID follows from the kind, not from identity.typeCode. Version 0x016A reads "ID 6 V01.6A"
    // on a terminal unit and just "V01.6A" on an unknown one.
    std::string firmware;
    switch (kind) {
    case UnitKind::Terminal:
        firmware = "ID 6 ";
        break;
    case UnitKind::Central:
        firmware = "ID 43 ";
        break;
    case UnitKind::Unknown:
        break;
    }
    firmware += "V" + FormatVersion(identity.version);
    // The hours are the total and are split into days only when printed: 93784 seconds are 26
    // hours, 3 minutes and 4 seconds, shown as "1 d 2 h 3 min 4 s".
    const auto hours = uptimeSeconds / 3600;
    const auto minutes = uptimeSeconds / 60 % 60;
    const auto seconds = uptimeSeconds % 60;
    const std::string uptime = std::to_string(hours / 24) + " d " + std::to_string(hours % 24) +
                               " h " + std::to_string(minutes) + " min " + std::to_string(seconds) +
                               " s";

    std::string out;
    AppendHead(out, Title(kind) + " - Status");
    AppendHeader(out, kind, "Device status");
    out.append("<table class=settings>\n<tr><th colspan=2>Device</th></tr>\n");
    // The values are owned strings because Title and FormatMac return temporaries, which a view
    // could not keep beyond this statement.
    const std::array<std::pair<std::string_view, std::string>, 5> rows = {{
        {"Product", Title(kind)},
        {"Firmware", firmware},
        {"MAC address", FormatMac(identity.mac)},
        {"IP address", identity.address},
        {"Uptime", uptime},
    }};
    for (const auto& [label, value] : rows) {
        out.append("<tr><td class=label>").append(label).append("</td><td>");
        out.append(value).append("</td></tr>\n");
    }
    out.append("</table>\n</body>\n</html>\n");
    return out;
}

// Only reports success; it stores nothing, so the caller has to apply the posted settings itself.
std::string RenderSetupAnswer(UnitKind kind)
{
    std::string out;
    AppendHead(out, Title(kind) + " - Settings saved");
    AppendHeader(out, kind, "Settings saved");
    out.append("<p style=\"margin: 10px 16px\">The settings have been saved.</p>\n"
               "</body>\n</html>\n");
    return out;
}

// Gives the body alone; the status code and headers are up to the caller. It takes no kind, so the
// page does not tell which unit answered.
std::string RenderUnauthorized()
{
    return "<!DOCTYPE html>\n<html>\n<head><title>401 Unauthorized</title></head>\n"
           "<body><h1>401 Unauthorized</h1><p>Authorization required.</p></body>\n</html>\n";
}

std::string RenderNotFound()
{
    return "<!DOCTYPE html>\n<html>\n<head><title>404 Not Found</title></head>\n"
           "<body><h1>404 Not Found</h1></body>\n</html>\n";
}

} // namespace vel::velsim
