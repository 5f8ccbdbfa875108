/*
 * Turns the raw bytes of a spreadsheet export into a table of records with their line numbers.
 * Decoding comes first: it drops a byte order mark, keeps valid UTF-8 or converts from
 * Windows-1251, then guesses the separator from the header line. Parsing takes that result, splits
 * it with the guessed separator and fits each record to the header's width. A parse error or a
 * value beyond the header yields a table that holds only an error.
 */
#include "site/spreadsheet_text.h"

#include <algorithm>
#include <array>

#include "core/byte_escaping.h"

namespace vel::site {
namespace {

// Windows-1251 from 0x80 to 0xBF; 0x98 has no character and reads as U+FFFD. From 0xC0 on the
// code page is the Cyrillic alphabet in Unicode's order, U+0410 to U+044F.
constexpr std::array<char16_t, 64> kWindows1251High = {
    u'\u0402', u'\u0403', u'\u201A', u'\u0453', u'\u201E', u'\u2026', u'\u2020', u'\u2021',
    u'\u20AC', u'\u2030', u'\u0409', u'\u2039', u'\u040A', u'\u040C', u'\u040B', u'\u040F',
    u'\u0452', u'\u2018', u'\u2019', u'\u201C', u'\u201D', u'\u2022', u'\u2013', u'\u2014',
    u'\uFFFD', u'\u2122', u'\u0459', u'\u203A', u'\u045A', u'\u045C', u'\u045B', u'\u045F',
    u'\u00A0', u'\u040E', u'\u045E', u'\u0408', u'\u00A4', u'\u0490', u'\u00A6', u'\u00A7',
    u'\u0401', u'\u00A9', u'\u0404', u'\u00AB', u'\u00AC', u'\u00AD', u'\u00AE', u'\u0407',
    u'\u00B0', u'\u00B1', u'\u0406', u'\u0456', u'\u0491', u'\u00B5', u'\u00B6', u'\u00B7',
    u'\u0451', u'\u2116', u'\u0454', u'\u00BB', u'\u0458', u'\u0405', u'\u0455', u'\u0457',
};
constexpr unsigned char kWindows1251Cyrillic = 0xC0;
constexpr char16_t kCyrillicCapitalA = u'\u0410';

// Plain char may be signed, in which case bytes from 0x80 up would compare as negative numbers.
unsigned char Byte(char c)
{
    return static_cast<unsigned char>(c);
}

bool InRange(char c, unsigned char low, unsigned char high)
{
    return Byte(c) >= low && Byte(c) <= high;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no cut sequences.
bool IsUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const unsigned char lead = Byte(bytes[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // The lead byte sets the length and, for four leads, a tighter second byte. E0 80 80 fails
        // because E0 needs at least A0 next (overlong form), and ED A0 80 fails because ED allows
        // at most 9F (surrogate).
        std::size_t length = 0;
        unsigned char low = 0x80;  // the range of the second byte, narrowed where the lead
        unsigned char high = 0xBF; // byte alone would allow a form the rules forbid
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            low = lead == 0xE0 ? 0xA0 : low;
            high = lead == 0xED ? 0x9F : high;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            low = lead == 0xF0 ? 0x90 : low;
            high = lead == 0xF4 ? 0x8F : high;
        } else {
            return false;
        }
        // The length is at least 2 here, so once the size test passes, the second byte exists. The
        // test must stand first.
        if (bytes.size() - i < length || !InRange(bytes[i + 1], low, high))
            return false;
        for (std::size_t k = 2; k < length; ++k) {
            if (!InRange(bytes[i + k], 0x80, 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

// Takes one UTF-16 unit, so three bytes are the longest form needed. U+0410 gives D0 90: 0x410 >>
// 6 is 0x10, added to 0xC0, and the low six bits are 0x10, added to 0x80.
void AppendUtf8(std::string& text, char16_t codePoint)
{
    if (codePoint < 0x80) {
        text.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        text.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        text.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        text.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        text.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

std::string FromWindows1251(std::string_view bytes)
{
    std::string text;
    // Two bytes per input byte is an estimate, not a limit: the euro sign at 0x88 takes three, and
    // the string then grows if it must.
    text.reserve(bytes.size() * 2);
    for (const char c : bytes) {
        const unsigned char byte = Byte(c);
        if (byte < 0x80)
            text.push_back(c);
        else if (byte < kWindows1251Cyrillic)
            AppendUtf8(text, kWindows1251High[byte - 0x80]);
        else
            AppendUtf8(text,
                       static_cast<char16_t>(kCyrillicCapitalA + byte - kWindows1251Cyrillic));
    }
    return text;
}

// Counts the separators outside quotes on the first line that is not empty; a quoted header
// may hold separators and line ends of its own.
char HeaderSeparator(std::string_view text)
{
    // Leading empty lines are skipped, or the count would stop at the first line end with all
    // three at zero.
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == '\n' || text.substr(pos, 2) == "\r\n"))
        pos += text[pos] == '\n' ? 1 : 2;
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    bool quoted = false;
    for (; pos < text.size(); ++pos) {
        const char c = text[pos];
        // A doubled quote inside a quoted header flips the state twice and so leaves it unchanged.
        if (c == '"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == '\n')
            break;
        else if (c == ',')
            ++commas;
        else if (c == ';')
            ++semicolons;
        else if (c == '\t')
            ++tabs;
    }
    // A semicolon or tab must win outright. Ties go to the comma, as does a header of one column,
    // where all counts are zero.
    if (semicolons > commas && semicolons > tabs)
        return ';';
    if (tabs > commas && tabs > semicolons)
        return '\t';
    return ',';
}

bool AllEmpty(const CsvRecord& record)
{
    return std::all_of(record.begin(), record.end(),
                       [](const std::string& field) { return field.empty(); });
}

CsvTable Refused(std::string error)
{
    CsvTable table;
    table.error = core::EscapeControlBytes(error);
    return table;
}

} // namespace

SpreadsheetText DecodeSpreadsheetText(std::string_view bytes)
{
    SpreadsheetText decoded;
    if (bytes.starts_with(kUtf8Bom)) {
        bytes.remove_prefix(kUtf8Bom.size());
        decoded.hadBom = true;
    }
    // The mark is already gone here, and it does not decide the encoding: bytes that fail the
    // UTF-8 test are converted even if they had one. Pure ASCII passes as UTF-8 and stays as it
    // is.
    if (IsUtf8(bytes)) {
        decoded.text = bytes;
    } else {
        decoded.text = FromWindows1251(bytes);
        decoded.fromWindows1251 = true;
    }
    decoded.separator = HeaderSeparator(decoded.text);
    return decoded;
}

CsvTable ParseSpreadsheet(const SpreadsheetText& text)
{
    CsvTable parsed = ParseCsv(text.text, text.separator);
    if (!parsed.error.empty())
        return Refused(std::move(parsed.error));

    CsvTable table;
    for (std::size_t r = 0; r < parsed.records.size(); ++r) {
        CsvRecord& record = parsed.records[r];
        if (AllEmpty(record))
            continue;
        if (table.records.empty()) {
            // The loop must end before the record is empty, since AllEmpty has ruled out a record
            // without a filled field. Only trailing empty headers go; one between filled headers
            // keeps its column.
            while (record.back().empty())
                record.pop_back();
        } else {
            const std::size_t width = table.records.front().size();
            int line = parsed.lines[r];
            for (std::size_t c = 0; c < record.size(); ++c) {
                if (c >= width && !record[c].empty())
                    return Refused("line " + std::to_string(line) +
                                   ": a value in a column without a header");
                line += CountLineEnds(record[c]);
            }
            // Cuts only empty cells, as the loop has refused any others. A row shorter than the
            // header is not padded, so readers must check its size.
            record.resize(std::min(record.size(), width));
        }
        table.records.push_back(std::move(record));
        // Kept in step with records: skipped empty rows get no entry in either, and the number is
        // still the one from the source text.
        table.lines.push_back(parsed.lines[r]);
    }
    return table;
}

} // namespace vel::site
