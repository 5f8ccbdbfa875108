// GetInputValue and GetSelectValue: the field rules of the page patterns, read off in time
// linear in the page. The patterns' greedy ".*" let a regex engine retry every later
// position from every earlier one, which a crafted page turns into hours; here each rule
// is spelled out as what its pattern accepts, and every search moves forward only.
//
// The patterns, for reference (white space is [ \t\n\r\f], "." takes line breaks):
//   input tag       <input[^>]*>
//   unquoted value  name=(\w+)\s+.*value=(\w+)\b
//   quoted value    name=(\w+)\s+.*value="([^>^"]+)"
//   radio button    name=(\w+)\s+.*value=(\w+)\b\s+checked
//   list            <select.*</select>                 (lazy)
//   list name       <select\s+.*name="?NAME"?[^>]*>
//   selected option <option.*value=(\w+)\b[^>]*selected\b[^>]*>[^>]*</option>
#include "core/page_parsing.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

namespace vel::core {
namespace {

constexpr std::string_view kInputOpen = "<input";
constexpr std::string_view kSelectOpen = "<select";
constexpr std::string_view kSelectClose = "</select>";
constexpr std::string_view kOptionOpen = "<option";
constexpr std::string_view kOptionClose = "</option>";
constexpr std::string_view kNameAttribute = "name=";
constexpr std::string_view kValueAttribute = "value=";
constexpr std::string_view kSelected = "selected";
constexpr std::string_view kChecked = "checked";

// The meter of the calling thread, when one lives (see PageScanMeter).
thread_local std::uint64_t* t_scanned = nullptr;

void Count(std::size_t bytes)
{
    if (t_scanned != nullptr)
        *t_scanned += bytes;
}

// text.find, counting the bytes it passes over: to the end of the part found, or of the text.
std::size_t Find(std::string_view text, std::string_view part, std::size_t from = 0)
{
    const std::size_t found = text.find(part, from);
    const std::size_t end = found == std::string_view::npos ? text.size() : found + part.size();
    Count(end - std::min(from, end));
    return found;
}

std::size_t Find(std::string_view text, char part, std::size_t from = 0)
{
    return Find(text, std::string_view(&part, 1), from);
}

bool IsWord(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

std::size_t WordEnd(std::string_view text, std::size_t from)
{
    const std::size_t start = from;
    while (from < text.size() && IsWord(text[from]))
        ++from;
    Count(from - start + 1);
    return from;
}

std::size_t BlankEnd(std::string_view text, std::size_t from)
{
    const std::size_t start = from;
    while (from < text.size() && IsBlank(text[from]))
        ++from;
    Count(from - start + 1);
    return from;
}

bool At(std::string_view text, std::size_t at, std::string_view part)
{
    Count(part.size());
    return at <= text.size() && text.substr(at, part.size()) == part;
}

// Input tags, in page order: "<input" to the first ">" after it. A "<input" without a ">"
// after it ends the search, as none after it can have one either.
template <typename Visit> void ForEachInputTag(std::string_view page, Visit visit)
{
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = Find(page, kInputOpen, from);
        if (open == std::string_view::npos)
            return;
        const std::size_t close = Find(page, '>', open + kInputOpen.size());
        if (close == std::string_view::npos)
            return;
        if (visit(page.substr(open, close + 1 - open)))
            return;
        from = close + 1;
    }
}

enum class ValueForm { Unquoted, Quoted, Radio };

// The value of the "value=..." that starts at at, in the form given; nullopt when that
// form does not match there.
std::optional<std::string_view> ValueAt(std::string_view tag, std::size_t at, ValueForm form)
{
    if (!At(tag, at, kValueAttribute))
        return std::nullopt;
    const std::size_t start = at + kValueAttribute.size();
    if (form == ValueForm::Quoted) {
        if (!At(tag, start, "\""))
            return std::nullopt;
        std::size_t end = start + 1;
        while (end < tag.size() && tag[end] != '>' && tag[end] != '^' && tag[end] != '"')
            ++end;
        Count(end - start);
        if (end == start + 1 || end == tag.size() || tag[end] != '"')
            return std::nullopt;
        return tag.substr(start + 1, end - start - 1);
    }
    // A whole word: \w+ followed by \b takes the longest run only.
    const std::size_t end = WordEnd(tag, start);
    if (end == start)
        return std::nullopt;
    if (form == ValueForm::Radio) {
        const std::size_t blanksEnd = BlankEnd(tag, end);
        if (blanksEnd == end || !At(tag, blanksEnd, kChecked))
            return std::nullopt;
    }
    return tag.substr(start, end - start);
}

struct TagField {
    std::string_view name;
    std::string_view value;
};

// The field pattern searched in one tag. Greedy ".*" makes the last matching "value=" the
// value, provided it starts after the blank that follows the leftmost usable name.
std::optional<TagField> FieldOfTag(std::string_view tag, ValueForm form)
{
    std::optional<std::size_t> lastValue;
    std::optional<std::string_view> value;
    for (std::size_t at = Find(tag, kValueAttribute); at != std::string_view::npos;
         at = Find(tag, kValueAttribute, at + 1)) {
        if (const auto found = ValueAt(tag, at, form)) {
            lastValue = at;
            value = found;
        }
    }
    if (!lastValue)
        return std::nullopt;
    for (std::size_t at = Find(tag, kNameAttribute); at != std::string_view::npos;
         at = Find(tag, kNameAttribute, at + 1)) {
        const std::size_t start = at + kNameAttribute.size();
        const std::size_t end = WordEnd(tag, start);
        if (end == start || end == tag.size() || !IsBlank(tag[end]))
            continue;
        // Names further right leave less room; the first that fits is the leftmost match.
        if (*lastValue <= end)
            return std::nullopt;
        return TagField{tag.substr(start, end - start), *value};
    }
    return std::nullopt;
}

ValueForm FormOfTag(std::string_view tag)
{
    if (Find(tag, "value=\"") != std::string_view::npos)
        return ValueForm::Quoted;
    if (Find(tag, "type=radio") != std::string_view::npos)
        return ValueForm::Radio;
    return ValueForm::Unquoted;
}

// Selection lists, in page order: "<select" to the nearest "</select>" after it.
template <typename Visit> void ForEachList(std::string_view page, Visit visit)
{
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = Find(page, kSelectOpen, from);
        if (open == std::string_view::npos)
            return;
        const std::size_t close = Find(page, kSelectClose, open + kSelectOpen.size());
        if (close == std::string_view::npos)
            return;
        const std::size_t end = close + kSelectClose.size();
        visit(page.substr(open, end - open));
        from = end;
    }
}

// The list name test: after the first "<select" followed by a blank, "name=" and the name
// (with or without a quotation mark before it), and a ">" somewhere after the name.
bool IsListNamed(std::string_view list, std::string_view name)
{
    std::size_t open = Find(list, kSelectOpen);
    while (open != std::string_view::npos &&
           !(open + kSelectOpen.size() < list.size() && IsBlank(list[open + kSelectOpen.size()])))
        open = Find(list, kSelectOpen, open + 1);
    if (open == std::string_view::npos)
        return false;
    const std::size_t from = open + kSelectOpen.size() + 1;
    const std::size_t lastClose = list.rfind('>');
    Count(list.size());
    const std::string plain = std::string(kNameAttribute) + std::string(name);
    const std::string quoted = std::string(kNameAttribute) + "\"" + std::string(name);
    for (const std::string& text : {plain, quoted}) {
        const std::size_t at = Find(list, text, from);
        if (at != std::string_view::npos && lastClose != std::string_view::npos &&
            at + text.size() <= lastClose)
            return true;
    }
    return false;
}

bool IsSelectedWordAt(std::string_view list, std::size_t at)
{
    const std::size_t end = at + kSelected.size();
    return At(list, at, kSelected) && (end == list.size() || !IsWord(list[end]));
}

// The selected option pattern in one list. Greedy ".*" makes the last "value=" after the
// first "<option" that completes the pattern supply the value: a word, then before the next
// ">" the word "selected", then the option's text up to a "</option>" whose ">" is the next.
std::optional<std::string_view> SelectedOptionValue(std::string_view list)
{
    const std::size_t first = Find(list, kOptionOpen);
    if (first == std::string_view::npos)
        return std::nullopt;
    std::vector<std::size_t> closes;
    std::vector<std::size_t> selecteds;
    Count(list.size() - first);
    for (std::size_t i = first; i < list.size(); ++i) {
        if (list[i] == '>')
            closes.push_back(i);
        else if (list[i] == 's' && IsSelectedWordAt(list, i))
            selecteds.push_back(i);
    }
    std::optional<std::string_view> value;
    std::size_t close = 0;    // index into closes: the first ">" at or after the value's end
    std::size_t selected = 0; // index into selecteds: the first "selected" at or after it
    for (std::size_t at = Find(list, kValueAttribute, first + kOptionOpen.size());
         at != std::string_view::npos; at = Find(list, kValueAttribute, at + 1)) {
        const std::size_t start = at + kValueAttribute.size();
        const std::size_t end = WordEnd(list, start);
        if (end == start)
            continue;
        while (close < closes.size() && closes[close] < end)
            ++close;
        if (close + 1 >= closes.size())
            break; // no tag end and option end after this value, nor after any later one
        while (selected < selecteds.size() && selecteds[selected] < end)
            ++selected;
        const std::size_t tagEnd = closes[close];
        const std::size_t optionEnd = closes[close + 1];
        const bool selectedInTag =
            selected < selecteds.size() && selecteds[selected] + kSelected.size() <= tagEnd;
        const bool optionCloses = optionEnd >= tagEnd + kOptionClose.size() &&
                                  At(list, optionEnd + 1 - kOptionClose.size(), kOptionClose);
        if (selectedInTag && optionCloses)
            value = list.substr(start, end - start);
    }
    return value;
}

} // namespace

PageScanMeter::PageScanMeter() : m_previous(t_scanned)
{
    t_scanned = &m_bytes;
}

PageScanMeter::~PageScanMeter()
{
    t_scanned = m_previous;
}

std::string GetInputValue(std::string_view name, std::string_view page)
{
    // Only a tag holding name=<name> can supply the value; the test spares the rest.
    const std::string nameAttribute = std::string(kNameAttribute) + std::string(name);
    std::string result;
    ForEachInputTag(page, [&](std::string_view tag) {
        if (Find(tag, nameAttribute) == std::string_view::npos)
            return false;
        const std::optional<TagField> field = FieldOfTag(tag, FormOfTag(tag));
        if (!field || field->name != name)
            return false;
        result = DecodeHtmlEntities(field->value);
        return true;
    });
    return result;
}

std::string GetSelectValue(std::string_view name, std::string_view page)
{
    // Every list is looked at: the last one named so that has a selected option decides.
    std::string result;
    ForEachList(page, [&](std::string_view list) {
        if (Find(list, name) == std::string_view::npos || !IsListNamed(list, name))
            return;
        if (const auto value = SelectedOptionValue(list))
            result = *value;
    });
    return result;
}

} // namespace vel::core
