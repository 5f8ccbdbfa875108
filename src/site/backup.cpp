#include "site/backup.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/byte_escaping.h"
#include "core/integer_text.h"
#include "core/parameter_catalogue.h"
#include "core/vel_type.h"

namespace vel::site {
namespace {

BackupParse Refused(std::string error)
{
    BackupParse parse;
    parse.error = std::move(error);
    return parse;
}

const core::catalogue::ReadEntry* ReadEntry(std::string_view name)
{
    const auto found =
        std::ranges::find(core::catalogue::kReadOrder, name, &core::catalogue::ReadEntry::name);
    return found == core::catalogue::kReadOrder.end() ? nullptr : &*found;
}

// The settings the window's fill reads as numbers: the addresses, masks, gateways and DNS
// servers, the volume, the stream ports and the bitrate's list index. Only these keep the
// strict rule, since the fill would read a blank or a letter in them as something else; every
// other setting goes back onto the unit exactly as the backup holds it, as a live apply carries
// back what it read.
bool ReadAsNumber(std::string_view name)
{
    namespace catalogue = core::catalogue;
    for (const catalogue::AddressGroup& group :
         {catalogue::kOwnAddress, catalogue::kMask, catalogue::kGateway, catalogue::kDns}) {
        if (std::ranges::find(group, name) != group.end())
            return true;
    }
    return name == catalogue::kVolume || name == catalogue::kBitrate ||
           name == catalogue::kSlot1.port || name == catalogue::kSlot2.port;
}

// What the value must be for the setting, or empty when it is one the backup may hold.
std::string_view ValueRule(const core::catalogue::ReadEntry& entry, std::string_view value)
{
    if (entry.name == core::catalogue::kVelType) {
        const bool marker = value == core::kMarkerTerminal || value == core::kMarkerCentral ||
                            value == core::kMarkerUnknown;
        return marker ? std::string_view() : "VELTN, VELGL or VELUNK";
    }
    // Nothing stands for a field the unit did not show.
    if (!ReadAsNumber(entry.name) || value.empty())
        return {};
    const int largest = entry.name.starts_with('W') ? 65535 : 255;
    const bool digits = std::ranges::all_of(value, [](char c) { return c >= '0' && c <= '9'; });
    const std::optional<int> number = digits ? core::ToInteger(value) : std::nullopt;
    if (number && *number <= largest)
        return {};
    return largest == 65535 ? "a whole number from 0 to 65535, digits only"
                            : "a whole number from 0 to 255, digits only";
}

} // namespace

std::string BackupText(const core::SettingsList& settings)
{
    std::string text;
    for (const std::string& line : settings.Lines())
        text += core::EscapeControlBytes(line) + "\n";
    return text;
}

BackupParse ParseBackup(std::string_view text)
{
    std::map<std::string, std::string, std::less<>> values;
    int lineNumber = 0;
    while (!text.empty()) {
        ++lineNumber;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        const std::string where = "line " + std::to_string(lineNumber) + ": ";
        const auto eq = line.find('=');
        if (eq == std::string_view::npos)
            return Refused(where + "no \"=\" in the line");
        const std::string_view name = line.substr(0, eq);
        const core::catalogue::ReadEntry* entry = ReadEntry(name);
        if (entry == nullptr)
            return Refused(where + "unknown name \"" + core::EscapeControlBytes(name) + "\"");
        const std::optional<std::string> value = core::UnescapeControlBytes(line.substr(eq + 1));
        if (!value)
            return Refused(where + "a backslash that does not start an escape like \\x0d");
        if (const std::string_view rule = ValueRule(*entry, *value); !rule.empty())
            return Refused(where + std::string(name) + " holds \"" +
                           core::EscapeControlBytes(*value) +
                           "\", which no unit gives: " + std::string(rule));
        if (!values.emplace(std::string(name), *value).second)
            return Refused(where + "\"" + std::string(name) + "\" appears twice");
    }
    BackupParse parse;
    for (const core::catalogue::ReadEntry& entry : core::catalogue::kReadOrder) {
        const auto found = values.find(entry.name);
        if (found == values.end())
            return Refused("\"" + std::string(entry.name) + "\" is missing");
        parse.settings.Append(std::string(entry.name) + "=" + found->second);
    }
    return parse;
}

} // namespace vel::site
