// Arbitrary settings lists through the form body: the body holds only the characters the
// unit's form decoder expects, and decoding it gives back every usable line unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/form_body.h"
#include "core/settings_list.h"

namespace {

using namespace vel::core;

// Turns the fuzz input into settings lines, has BuildFormBody encode them, and takes the body
// apart again with a strict decoder of its own. The decoded pairs must equal the usable lines in
// content, order and number, so a lost, repeated or reordered line fails too. A broken rule aborts
// the process, which the fuzzer reports as a crash.
void Require(bool condition)
{
    if (!condition)
        std::abort();
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1; // lower-case digits are never written
}

// The characters %, & and = are absent, so inside a name or value they must come escaped.
bool PassesUnescaped(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           std::string_view("!$'()*,-.").find(c) != std::string_view::npos;
}

std::string Decode(std::string_view encoded)
{
    std::string text;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            Require(PassesUnescaped(encoded[i]));
            text.push_back(encoded[i]);
            continue;
        }
        // Both digits must lie inside the text: a trailing "%4" aborts here before it is read.
        Require(i + 2 < encoded.size());
        const int high = HexValue(encoded[i + 1]);
        const int low = HexValue(encoded[i + 2]);
        Require(high >= 0 && low >= 0);
        // For example, %3D gives 3 * 16 + 13 = 61, the equals sign.
        const char byte = static_cast<char>(high * 16 + low);
        // An escape is written only for a byte that may not pass as it is.
        Require(!PassesUnescaped(byte));
        text.push_back(byte);
        i += 2;
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    std::vector<std::string> usable;
    // With <=, empty input still gives one empty line, as does the end after a final newline.
    // Without a further newline, end is the input size and the next start ends the loop.
    for (std::size_t start = 0; start <= input.size();) {
        const std::size_t end = std::min(input.find('\n', start), input.size());
        lines.emplace_back(input.substr(start, end - start));
        const NameValue pair = SplitLine(lines.back());
        // Lines without a separator or with an empty name are expected to be missing from the
        // body.
        if (pair.hasSeparator && !pair.name.empty())
            usable.push_back(lines.back());
        start = end + 1;
    }

    const std::string body = BuildFormBody(SettingsList(lines));

    std::vector<std::string> decoded;
    // An empty body means no pairs; without this test it would count as one pair lacking its
    // equals sign.
    for (std::size_t start = 0; !body.empty() && start <= body.size();) {
        const std::size_t end = std::min(body.find('&', start), body.size());
        const std::string_view pair = std::string_view(body).substr(start, end - start);
        const std::size_t equals = pair.find('=');
        Require(equals != std::string_view::npos && equals > 0);
        Require(pair.find('=', equals + 1) == std::string_view::npos);
        decoded.push_back(Decode(pair.substr(0, equals)) + "=" + Decode(pair.substr(equals + 1)));
        start = end + 1;
    }
    Require(decoded == usable);
    return 0;
}
