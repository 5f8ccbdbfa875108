#include "page_parsing.h"

#include <charconv>
#include <stdexcept>

#include "address_rules.h"
#include "regex.h"

namespace vel::ToolsUnit {

namespace {

// White space is written out as [ \t\n\r\f]: PCRE2's \s would also take a vertical tab,
// which must not separate a field's attributes.
struct PagePatterns {
    Regex inputTag{"<input[^>]*>"};
    Regex unquotedValue{R"(name=(\w+)[ \t\n\r\f]+.*value=(\w+)\b)"};
    Regex quotedValue{R"re(name=(\w+)[ \t\n\r\f]+.*value="([^>^"]+)")re"};
    Regex radioValue{R"(name=(\w+)[ \t\n\r\f]+.*value=(\w+)\b[ \t\n\r\f]+checked)"};
    Regex selectBlock{"<select.*</select>", Regex::Quantifiers::Lazy};
    Regex selectedOption{R"(<option.*value=(\w+)\b[^>]*selected\b[^>]*>[^>]*</option>)"};
    Regex characterReference{R"(&#(\d{2,3});)"};
    Regex streamUrl{R"(^(\w+)\:\/\/(\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})\:(\d+)$)"};
    Regex hostPort{R"((\d{1,3}\.\d{1,3}\.\d{1,3}\.\d{1,3})\:(\d+))"};
};

// Compiled once, at the first use from any thread.
const PagePatterns& Patterns()
{
    static const PagePatterns patterns;
    return patterns;
}

const Regex& InputValuePattern(std::string_view tag)
{
    const PagePatterns& p = Patterns();
    if (tag.find("value=\"") != std::string_view::npos)
        return p.quotedValue;
    if (tag.find("type=radio") != std::string_view::npos)
        return p.radioValue;
    return p.unquotedValue;
}

// The value of the selected option of one list. Whatever an option further down could match,
// the ".*" after the first "<option" can reach as well, so the search is tried from there
// only; otherwise a long list without a selected option would cost time squared in its length.
std::optional<std::string_view> SelectedOptionValue(std::string_view list)
{
    const auto first = list.find("<option");
    if (first == std::string_view::npos)
        return std::nullopt;
    const auto option = Patterns().selectedOption.MatchAt(list, first);
    if (!option)
        return std::nullopt;
    return option->Group(1);
}

bool StartsWithHttp(std::string_view url)
{
    constexpr std::string_view kHttp = "http";
    if (url.size() < kHttp.size())
        return false;
    for (std::size_t i = 0; i < kHttp.size(); ++i) {
        const char c = url[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kHttp[i])
            return false;
    }
    return true;
}

} // namespace

std::string GetInputValue(std::string_view name, std::string_view page)
{
    const PagePatterns& p = Patterns();
    // Only a tag holding name=<name> can supply the value; the test spares the full pattern
    // for every other tag.
    const std::string nameAttribute = "name=" + std::string(name);
    for (auto tag = p.inputTag.Search(page); tag; tag = p.inputTag.Next(page, *tag)) {
        const std::string_view text = tag->Group(0);
        if (text.find(nameAttribute) == std::string_view::npos)
            continue;
        const auto field = InputValuePattern(text).Search(text);
        if (field && field->Group(1) == name)
            return DecodeHtmlEntities(field->Group(2));
    }
    return {};
}

std::string GetSelectValue(std::string_view name, std::string_view page)
{
    const PagePatterns& p = Patterns();
    std::optional<Regex> nameTest;
    try {
        nameTest.emplace("<select[ \\t\\n\\r\\f]+.*name=\"?" + RegexEscape(name) + "\"?[^>]*>");
    } catch (const std::invalid_argument&) {
        return {}; // a name too long to fit in a pattern names no list
    }
    std::string result;
    // Every list is looked at: the last one named so that has a selected option decides. A list
    // whose text lacks the name cannot pass the name test, which is spared for it.
    for (auto list = p.selectBlock.Search(page); list; list = p.selectBlock.Next(page, *list)) {
        const std::string_view text = list->Group(0);
        if (text.find(name) == std::string_view::npos || !nameTest->Contains(text))
            continue;
        if (const auto value = SelectedOptionValue(text))
            result = *value;
    }
    return result;
}

std::string DecodeHtmlEntities(std::string_view text)
{
    const Regex& reference = Patterns().characterReference;
    std::string decoded;
    decoded.reserve(text.size());
    std::size_t copied = 0;
    for (auto match = reference.Search(text); match; match = reference.Next(text, *match)) {
        decoded.append(text.substr(copied, match->Begin() - copied));
        decoded.append(CodeToChar(match->Group(1)));
        copied = match->End();
    }
    decoded.append(text.substr(copied));
    return decoded;
}

std::string CodeToChar(std::string_view digits)
{
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    long long code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return {};
    if (code < 32 || code > 126)
        return {};
    return std::string(1, static_cast<char>(code));
}

std::optional<StreamUrl> ParseStreamUrl(std::string_view url)
{
    if (StartsWithHttp(url))
        return StreamUrl{kStreamHttp, std::string(url), "0"};
    const auto match = Patterns().streamUrl.Search(url);
    if (!match)
        return std::nullopt;
    const std::string_view scheme = match->Group(1);
    const std::string_view host = match->Group(2);
    const std::string port(match->Group(3));
    if (!IsIpAddress(host))
        return std::nullopt;
    if (host == "0.0.0.0" && scheme == "rtp")
        return StreamUrl{kStreamRtpAny, std::string(host), port};
    if (IsMulticastAddress(host) && scheme == "rtp")
        return StreamUrl{kStreamRtpMulticast, std::string(host), port};
    if (IsValidIpAddress(host) && scheme == "brtp")
        return StreamUrl{kStreamBrtpHost, std::string(host), port};
    return std::nullopt;
}

std::optional<HostPort> SplitHostPort(std::string_view text)
{
    const auto match = Patterns().hostPort.Search(text);
    if (!match)
        return std::nullopt;
    return HostPort{std::string(match->Group(1)), std::string(match->Group(2))};
}

} // namespace vel::ToolsUnit
