/*
 * Decodes numeric character references and splits stream URLs and address-port pairs into their
 * parts. The patterns sit in one shared set, built at first use and only read afterwards. Decoding
 * hands the digits of each reference to the code conversion, while the two parsers copy their
 * match groups into strings, so results outlive the input text.
 */
#include "core/page_parsing.h"

#include <charconv>
#include <stdexcept>

#include "core/address_rules.h"
#include "core/regex.h"

namespace vel::core {

namespace {

struct PagePatterns {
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

std::string DecodeHtmlEntities(std::string_view text)
{
    const Regex& reference = Patterns().characterReference;
    std::string decoded;
    decoded.reserve(text.size());
    std::size_t copied = 0;
    // Output is not searched again, so "&#38;#65;" becomes "&#65;", not "A". A code outside
    // 32..126, such as "&#10;", converts to an empty string and the reference disappears.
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
    // std::from_chars accepts a minus sign but no plus, so one leading plus is dropped first.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    long long code = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), code);
    // The end check refuses trailing characters: "65x" parses as 65 but stops before the "x",
    // giving an empty result.
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size())
        return {};
    if (code < 32 || code > 126)
        return {};
    return std::string(1, static_cast<char>(code));
}

std::optional<StreamUrl> ParseStreamUrl(std::string_view url)
{
    // Must come before the pattern, which needs a dotted address and a port; an HTTP URL may have
    // neither, so it is kept whole with port "0".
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

} // namespace vel::core
