#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vel::core {

// Stream type index of a stream URL, in the order of the window's stream type list
// for the forms the unit uses.
enum StreamUrlType : int {
    kStreamBrtpHost = 0,     // brtp://host:port
    kStreamRtpAny = 1,       // rtp://0.0.0.0:port
    kStreamRtpMulticast = 2, // rtp://multicast:port
    kStreamHttp = 3,         // http..., the whole text
    kStreamUnknown = 4,
};

struct StreamUrl {
    int streamType = kStreamUnknown;
    std::string address;
    std::string port;
};

struct HostPort {
    std::string address;
    std::string port;
};

// Value of the first input field called name; empty when there is none.
[[nodiscard]] std::string GetInputValue(std::string_view name, std::string_view page);
// Value of the selected option of the (last) selection list called name; empty when none.
// name must consist of letters and digits.
[[nodiscard]] std::string GetSelectValue(std::string_view name, std::string_view page);
// A count of the bytes the two look-ups above examine, for the fuzzers: while an object of
// this class lives on a thread, the look-ups on that thread add to it, so that their work can
// be held linear in the page without a clock.
class PageScanMeter {
public:
    PageScanMeter();
    ~PageScanMeter();
    PageScanMeter(const PageScanMeter&) = delete;
    PageScanMeter& operator=(const PageScanMeter&) = delete;

    [[nodiscard]] std::uint64_t Bytes() const { return m_bytes; }

private:
    std::uint64_t m_bytes = 0;
    std::uint64_t* m_previous;
};

// Replaces the decimal references "&#NN;" and "&#NNN;".
[[nodiscard]] std::string DecodeHtmlEntities(std::string_view text);
// The printable ASCII character of a decimal code 32..126, otherwise empty.
[[nodiscard]] std::string CodeToChar(std::string_view digits);
// A whole stream URL taken apart; nullopt (type kStreamUnknown) when it fits no known form.
[[nodiscard]] std::optional<StreamUrl> ParseStreamUrl(std::string_view url);
// The first "a.b.c.d:port" inside a text.
[[nodiscard]] std::optional<HostPort> SplitHostPort(std::string_view text);

} // namespace vel::core
