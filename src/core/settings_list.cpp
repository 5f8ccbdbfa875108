/*
 * Looks settings up by scanning the lines from the front and splitting each one anew, so of
 * several lines with the same name the first one counts for reading and replacing.
 */
#include "core/settings_list.h"

namespace vel::core {

NameValue SplitLine(std::string_view line)
{
    const auto eq = line.find('=');
    if (eq == std::string_view::npos)
        return {};
    // Later "=" signs stay in the value: "a=b=c" gives "a" and "b=c". Both views point into the
    // caller's line and must not outlive it.
    return {line.substr(0, eq), line.substr(eq + 1), true};
}

std::ptrdiff_t SettingsList::IndexOf(std::string_view name) const
{
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const NameValue nv = SplitLine(m_lines[i]);
        // Without hasSeparator an empty name would match lines that have no "=".
        if (nv.hasSeparator && nv.name == name)
            return static_cast<std::ptrdiff_t>(i);
    }
    return -1;
}

std::string SettingsList::Value(std::string_view name) const
{
    const auto i = IndexOf(name);
    return i < 0 ? std::string()
                 : std::string(SplitLine(m_lines[static_cast<std::size_t>(i)]).value);
}

bool SettingsList::Contains(std::string_view name) const
{
    return IndexOf(name) >= 0;
}

void SettingsList::SetValue(std::string_view name, std::string_view value)
{
    // Built before the list changes, so name and value may be views into its own lines.
    std::string line;
    line.reserve(name.size() + 1 + value.size());
    line.append(name).append("=").append(value);
    const auto i = IndexOf(name);
    if (i < 0)
        m_lines.push_back(std::move(line));
    else
        m_lines[static_cast<std::size_t>(i)] = std::move(line);
}

std::string SettingsList::Join(std::string_view lineEnd) const
{
    std::string text;
    for (const auto& line : m_lines)
        text.append(line).append(lineEnd);
    return text;
}

} // namespace vel::core
