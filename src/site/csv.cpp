/*
 * Turns records into quoted lines and back, and marks or unmarks cells that a spreadsheet could
 * run as formulas. Reading is a single pass by CsvReader: Read asks ReadRecord for one record at a
 * time, which picks ReadQuoted or ReadPlain by the field's first byte. They share the position and
 * the line counter, and the first error ends the pass. CsvLine and ParseCsv do not apply the
 * formula mapping themselves, so InertCell belongs before the one and CellValue after the other.
 */
#include "site/csv.h"

namespace vel::site {
namespace {

// The characters a spreadsheet may read as the start of a formula, and the apostrophe that
// marks a cell as text, which InertCell escapes the same way so the mapping stays reversible.
constexpr std::string_view kFormulaStarts = "=+-@\t\r'";

bool NeedsQuotes(std::string_view value, char separator)
{
    for (const char c : value) {
        if (c == separator || c == '"' || c == '\r' || c == '\n')
            return true;
    }
    return false;
}

void AppendField(std::string& line, std::string_view value, char separator)
{
    if (!NeedsQuotes(value, separator)) {
        line += value;
        return;
    }
    // Quotes inside are doubled so that the reader can tell them from the closing one: say "hi"
    // becomes "say ""hi""".
    line.push_back('"');
    for (const char c : value) {
        if (c == '"')
            line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

bool StartsFormula(std::string_view value)
{
    return !value.empty() && kFormulaStarts.find(value.front()) != std::string_view::npos;
}

// Reads records one by one; a quoted field may span lines.
class CsvReader {
public:
    CsvReader(std::string_view text, char separator) : m_text(text), m_separator(separator) {}

    CsvTable Read()
    {
        CsvTable table;
        while (m_pos < m_text.size()) {
            // Taken before the record is read, since line ends inside a quoted field move m_line
            // on.
            const int line = m_line;
            CsvRecord record;
            if (!ReadRecord(record)) {
                table.records.clear();
                table.lines.clear();
                table.error = "line " + std::to_string(m_errorLine) + ": " + m_error;
                return table;
            }
            // A blank line parses as one unquoted empty field and is dropped; a line holding just
            // "" stays as a record with one empty value.
            if (record.size() == 1 && record.front().empty() && !m_lastWasQuoted)
                continue;
            table.records.push_back(std::move(record));
            table.lines.push_back(line);
        }
        return table;
    }

private:
    // Reads up to and including the record's line end (or the end of the text).
    bool ReadRecord(CsvRecord& record)
    {
        for (;;) {
            std::string field;
            // After a trailing separator the position may already be at the end of the text: "a,"
            // still comes through here and gets an empty second field.
            m_lastWasQuoted = m_pos < m_text.size() && m_text[m_pos] == '"';
            if (m_lastWasQuoted ? !ReadQuoted(field) : !ReadPlain(field))
                return false;
            record.push_back(std::move(field));
            if (m_pos >= m_text.size())
                return true;
            const char separator = m_text[m_pos++];
            if (separator == m_separator)
                continue;
            if (separator == '\r')
                ++m_pos; // ReadPlain and ReadQuoted stop at CR only before LF
            ++m_line;
            return true;
        }
    }

    bool AtLineEnd() const
    {
        return m_text[m_pos] == '\n' ||
               (m_text[m_pos] == '\r' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '\n');
    }

    // A CR that ends no record is a value's byte, but an editor still starts a line after it.
    void CountLoneCr(char c)
    {
        // Runs after m_pos has moved past c, so m_text[m_pos] is the byte that follows. Of a
        // quoted CR LF only the LF counts, so the pair adds one line.
        if (c == '\r' && (m_pos >= m_text.size() || m_text[m_pos] != '\n'))
            ++m_line;
    }

    bool Fail(std::string error, int line)
    {
        m_error = std::move(error);
        m_errorLine = line;
        return false;
    }

    bool ReadPlain(std::string& field)
    {
        while (m_pos < m_text.size() && m_text[m_pos] != m_separator && !AtLineEnd()) {
            if (m_text[m_pos] == '"')
                return Fail("a quote inside a field that does not start with one", m_line);
            const char c = m_text[m_pos++];
            field.push_back(c);
            CountLoneCr(c);
        }
        return true;
    }

    bool ReadQuoted(std::string& field)
    {
        // An unclosed quote runs to the end of the text, so the error names the line where the
        // field opened.
        const int firstLine = m_line;
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size())
                return Fail("a quoted field is not closed", firstLine);
            const char c = m_text[m_pos++];
            if (c == '\n')
                ++m_line;
            CountLoneCr(c);
            if (c != '"') {
                field.push_back(c);
                continue;
            }
            // A doubled quote stands for one: "a""b" gives a"b. A single one closes the field, and
            // then only a separator, a line end or the end of the text may follow.
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                field.push_back('"');
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] != m_separator && !AtLineEnd())
                return Fail("text after the closing quote of a field", m_line);
            return true;
        }
    }

    // Only a view, so the text must outlive the reader; the table it returns owns copies of the
    // fields.
    std::string_view m_text;
    char m_separator;
    std::size_t m_pos = 0;
    int m_line = 1;
    bool m_lastWasQuoted = false;
    std::string m_error;
    int m_errorLine = 0;
};

} // namespace

std::string CsvLine(const CsvRecord& fields, char separator)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line.push_back(separator);
        AppendField(line, fields[i], separator);
    }
    line += "\r\n";
    return line;
}

CsvTable ParseCsv(std::string_view text, char separator)
{
    return CsvReader(text, separator).Read();
}

int CountLineEnds(std::string_view text)
{
    int ends = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The CR of a CR LF is passed over and its LF counted, so a, CR LF, b, CR, c gives 2, in
        // step with the reader's m_line.
        if (text[i] == '\n' || (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')))
            ++ends;
    }
    return ends;
}

std::string InertCell(std::string_view value)
{
    if (!StartsFormula(value))
        return std::string(value);
    return "'" + std::string(value);
}

std::string CellValue(std::string_view cell)
{
    // ''x loses one apostrophe and becomes 'x, while 'x stays whole because x starts no formula.
    if (cell.size() >= 2 && cell.front() == '\'' && StartsFormula(cell.substr(1)))
        cell.remove_prefix(1);
    return std::string(cell);
}

} // namespace vel::site
