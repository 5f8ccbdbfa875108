#include "backup.h"

#include <algorithm>
#include <map>
#include <optional>

#include "core/byte_escaping.h"
#include "core/parameter_catalogue.h"

namespace vel::site {
namespace {

BackupParse Refused(std::string error)
{
    BackupParse parse;
    parse.error = std::move(error);
    return parse;
}

bool IsReadName(std::string_view name)
{
    return std::ranges::any_of(catalogue::kReadOrder,
                               [&](const catalogue::ReadEntry& e) { return e.name == name; });
}

} // namespace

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
        if (!IsReadName(name))
            return Refused(where + "unknown name \"" + std::string(name) + "\"");
        const std::optional<std::string> value =
            ToolsUnit::UnescapeControlBytes(line.substr(eq + 1));
        if (!value)
            return Refused(where + "a backslash that does not start an escape like \\x0d");
        if (!values.emplace(std::string(name), *value).second)
            return Refused(where + "\"" + std::string(name) + "\" appears twice");
    }
    BackupParse parse;
    for (const catalogue::ReadEntry& entry : catalogue::kReadOrder) {
        const auto found = values.find(entry.name);
        if (found == values.end())
            return Refused("\"" + std::string(entry.name) + "\" is missing");
        parse.settings.Append(std::string(entry.name) + "=" + found->second);
    }
    return parse;
}

} // namespace vel::site
