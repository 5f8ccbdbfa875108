#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace vel::core {

// An ordered list of "name=value" lines, as units and the window exchange them.
// A name is the text before the first "="; look-ups are exact (case-sensitive).
// Lines without "=" may be held too: they take part in no look-up.
class SettingsList {
public:
    SettingsList() = default;
    explicit SettingsList(std::vector<std::string> lines) : m_lines(std::move(lines)) {}

    // The value stored under name, or the empty text when no line has that name.
    [[nodiscard]] std::string Value(std::string_view name) const;
    [[nodiscard]] bool Contains(std::string_view name) const;
    // Replaces the value of the first line called name, or appends "name=value".
    void SetValue(std::string_view name, std::string_view value);
    void Append(std::string line) { m_lines.push_back(std::move(line)); }
    void Clear() { m_lines.clear(); }

    [[nodiscard]] const std::vector<std::string>& Lines() const { return m_lines; }
    [[nodiscard]] std::size_t Size() const { return m_lines.size(); }
    [[nodiscard]] bool Empty() const { return m_lines.empty(); }
    // All lines, each followed by lineEnd.
    [[nodiscard]] std::string Join(std::string_view lineEnd) const;

    friend bool operator==(const SettingsList&, const SettingsList&) = default;

private:
    [[nodiscard]] std::ptrdiff_t IndexOf(std::string_view name) const;
    std::vector<std::string> m_lines;
};

// Splits a line at its first "=". A line without "=" gives an empty name and value.
struct NameValue {
    std::string_view name;
    std::string_view value;
    bool hasSeparator = false;
};
[[nodiscard]] NameValue SplitLine(std::string_view line);

} // namespace vel::core
