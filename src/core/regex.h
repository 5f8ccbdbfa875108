#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The compiled pattern type of the 8-bit PCRE2 library, kept out of this header.
struct pcre2_real_code_8;

namespace vel::core {

// One match: group 0 is the whole match. Groups are views into the searched text.
class RegexMatch {
public:
    static constexpr std::size_t kMaxGroups = 8;

    // Empty for a group that took no part in the match.
    [[nodiscard]] std::string_view Group(std::size_t index) const
    {
        return index < m_groups.size() ? m_groups[index] : std::string_view();
    }
    [[nodiscard]] std::size_t Begin() const { return m_begin; }
    [[nodiscard]] std::size_t End() const { return m_end; }

private:
    friend class Regex;
    std::array<std::string_view, kMaxGroups> m_groups{};
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
};

// A PCRE2 pattern over bytes (no UTF): case-sensitive, "." also matches line breaks, "$" only
// at the very end of the text, \d and \w ASCII only. Note that \s also takes a vertical tab.
// A compiled pattern is read-only, so one object may be searched from several threads at once.
class Regex {
public:
    enum class Quantifiers { Greedy, Lazy };

    // Throws std::invalid_argument for a pattern that does not compile or has more than
    // RegexMatch::kMaxGroups - 1 groups.
    explicit Regex(std::string_view pattern, Quantifiers quantifiers = Quantifiers::Greedy);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    // The leftmost match that starts at or after from.
    [[nodiscard]] std::optional<RegexMatch> Search(std::string_view text,
                                                   std::size_t from = 0) const;
    // The match after previous, searched from its end; an empty match is never found twice.
    [[nodiscard]] std::optional<RegexMatch> Next(std::string_view text,
                                                 const RegexMatch& previous) const;
    // A match that starts exactly at position at.
    [[nodiscard]] std::optional<RegexMatch> MatchAt(std::string_view text, std::size_t at) const;
    [[nodiscard]] bool Contains(std::string_view text) const { return Search(text).has_value(); }

private:
    [[nodiscard]] std::optional<RegexMatch> Run(std::string_view text, std::size_t from,
                                                std::uint32_t options) const;
    pcre2_real_code_8* m_code = nullptr;
};

// A bound on the matcher's work, for the fuzzers: while an object of this class lives on a
// thread, each search on that thread may take at most base + perByte * (bytes searched) steps
// (PCRE2's match limit, which its machine code counts too). A search that reaches the bound
// reads as "no match", as any over-long search does, and is counted here.
class RegexStepLimit {
public:
    RegexStepLimit(std::uint32_t base, std::uint32_t perByte);
    ~RegexStepLimit();
    RegexStepLimit(const RegexStepLimit&) = delete;
    RegexStepLimit& operator=(const RegexStepLimit&) = delete;

    // The searches that reached the bound.
    [[nodiscard]] std::size_t Reached() const { return m_reached; }

private:
    friend class Regex;
    std::uint32_t m_base;
    std::uint32_t m_perByte;
    std::size_t m_reached = 0;
    RegexStepLimit* m_previous;
};

// A pattern that matches exactly the bytes of text.
[[nodiscard]] std::string RegexEscape(std::string_view text);

} // namespace vel::core
