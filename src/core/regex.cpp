#include "core/regex.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#endif

namespace vel::core {

namespace {

struct MatchDataFree {
    void operator()(pcre2_match_data* data) const { pcre2_match_data_free(data); }
};
using MatchDataPointer = std::unique_ptr<pcre2_match_data, MatchDataFree>;

pcre2_match_data* CreateMatchData()
{
    return pcre2_match_data_create(RegexMatch::kMaxGroups, nullptr);
}

// One match data per thread, reused: the compiled pattern stays shared and untouched, and the
// read-out's many small searches do not each pay for an allocation. The borrowed data is owned
// by the thread and freed when it ends. Null when none can be made: the caller then owns one.
#ifdef _WIN32
// Not a thread_local object on Windows: mingw-w64 frees its emulated thread storage before it
// runs the thread_local destructors (GCC bug 80816), so freeing the data there would read freed
// memory at every thread exit. A fiber-local slot hands its value to the clean-up instead.
void WINAPI FreeThreadMatchData(void* data)
{
    pcre2_match_data_free(static_cast<pcre2_match_data*>(data));
}

pcre2_match_data* ThreadMatchData()
{
    static const DWORD slot = FlsAlloc(FreeThreadMatchData);
    if (slot == FLS_OUT_OF_INDEXES)
        return nullptr;
    auto* data = static_cast<pcre2_match_data*>(FlsGetValue(slot));
    if (data == nullptr) {
        data = CreateMatchData();
        if (data != nullptr && !FlsSetValue(slot, data)) {
            pcre2_match_data_free(data);
            return nullptr;
        }
    }
    return data;
}
#else
pcre2_match_data* ThreadMatchData()
{
    thread_local const MatchDataPointer data(CreateMatchData());
    return data.get();
}
#endif

thread_local RegexStepLimit* t_stepLimit = nullptr;

struct MatchContextFree {
    void operator()(pcre2_match_context* context) const { pcre2_match_context_free(context); }
};
using MatchContextPointer = std::unique_ptr<pcre2_match_context, MatchContextFree>;

std::string CompileErrorText(int code, std::size_t offset)
{
    std::array<PCRE2_UCHAR, 256> buffer{};
    pcre2_get_error_message(code, buffer.data(), buffer.size());
    return "Regex: " + std::string(reinterpret_cast<const char*>(buffer.data())) + " at " +
           std::to_string(offset);
}

} // namespace

Regex::Regex(std::string_view pattern, Quantifiers quantifiers)
{
    // NEVER_UTF and NEVER_UCP keep a pattern from switching itself to character semantics.
    std::uint32_t options = PCRE2_DOTALL | PCRE2_DOLLAR_ENDONLY | PCRE2_NEVER_UTF | PCRE2_NEVER_UCP;
    if (quantifiers == Quantifiers::Lazy)
        options |= PCRE2_UNGREEDY;
    int error = 0;
    PCRE2_SIZE offset = 0;
    m_code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(), options,
                           &error, &offset, nullptr);
    if (m_code == nullptr)
        throw std::invalid_argument(CompileErrorText(error, offset));
    std::uint32_t groups = 0;
    pcre2_pattern_info(m_code, PCRE2_INFO_CAPTURECOUNT, &groups);
    if (groups + 1 > RegexMatch::kMaxGroups) {
        pcre2_code_free(m_code);
        throw std::invalid_argument("Regex: too many groups");
    }
    // Compiled to machine code where PCRE2 can; the interpreter serves otherwise.
    pcre2_jit_compile(m_code, PCRE2_JIT_COMPLETE);
}

Regex::~Regex()
{
    pcre2_code_free(m_code);
}

std::optional<RegexMatch> Regex::Search(std::string_view text, std::size_t from) const
{
    return Run(text, from, 0);
}

std::optional<RegexMatch> Regex::Next(std::string_view text, const RegexMatch& previous) const
{
    const bool wasEmpty = previous.Begin() == previous.End();
    return Run(text, previous.End(), wasEmpty ? PCRE2_NOTEMPTY_ATSTART : 0);
}

std::optional<RegexMatch> Regex::MatchAt(std::string_view text, std::size_t at) const
{
    return Run(text, at, PCRE2_ANCHORED);
}

std::optional<RegexMatch> Regex::Run(std::string_view text, std::size_t from,
                                     std::uint32_t options) const
{
    if (from > text.size())
        return std::nullopt;
    MatchDataPointer owned;
    pcre2_match_data* data = ThreadMatchData();
    if (data == nullptr) {
        owned.reset(CreateMatchData());
        data = owned.get();
    }
    if (data == nullptr)
        return std::nullopt;
    MatchContextPointer context;
    if (t_stepLimit != nullptr) {
        context.reset(pcre2_match_context_create(nullptr));
        if (context == nullptr)
            return std::nullopt;
        const std::uint64_t steps =
            t_stepLimit->m_base + std::uint64_t{t_stepLimit->m_perByte} * (text.size() - from);
        pcre2_set_match_limit(context.get(),
                              static_cast<std::uint32_t>(std::min<std::uint64_t>(
                                  steps, std::numeric_limits<std::uint32_t>::max())));
    }
    const auto subject = reinterpret_cast<PCRE2_SPTR>(text.data());
    int rc = pcre2_match(m_code, subject, text.size(), from, options, data, context.get());
    // Machine code backtracks on a small fixed stack; the interpreter keeps its frames on the
    // heap and finishes what the stack could not hold.
    if (rc == PCRE2_ERROR_JIT_STACKLIMIT)
        rc = pcre2_match(m_code, subject, text.size(), from, options | PCRE2_NO_JIT, data,
                         context.get());
    if (rc == PCRE2_ERROR_MATCHLIMIT && t_stepLimit != nullptr)
        ++t_stepLimit->m_reached;
    // Any other failure, the match limit included, reads as "no match": the callers' rules
    // know only found and not found.
    if (rc <= 0)
        return std::nullopt;
    const PCRE2_SIZE* vector = pcre2_get_ovector_pointer(data);
    RegexMatch match;
    for (std::size_t i = 0; i < static_cast<std::size_t>(rc); ++i) {
        const PCRE2_SIZE begin = vector[2 * i];
        const PCRE2_SIZE end = vector[2 * i + 1];
        if (begin != PCRE2_UNSET && begin <= end)
            match.m_groups[i] = text.substr(begin, end - begin);
    }
    match.m_begin = vector[0];
    match.m_end = vector[1];
    return match;
}

RegexStepLimit::RegexStepLimit(std::uint32_t base, std::uint32_t perByte)
    : m_base(base), m_perByte(perByte), m_previous(t_stepLimit)
{
    t_stepLimit = this;
}

RegexStepLimit::~RegexStepLimit()
{
    t_stepLimit = m_previous;
}

std::string RegexEscape(std::string_view text)
{
    static constexpr char kHex[] = "0123456789abcdef";
    std::string pattern;
    pattern.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        const bool alnum = (byte >= '0' && byte <= '9') || (byte >= 'A' && byte <= 'Z') ||
                           (byte >= 'a' && byte <= 'z');
        if (alnum) {
            pattern += c;
        } else {
            pattern.append("\\x{").append(1, kHex[byte >> 4]).append(1, kHex[byte & 0xF]);
            pattern += '}';
        }
    }
    return pattern;
}

} // namespace vel::core
