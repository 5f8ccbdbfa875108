#include "csv.h"

namespace vel::site {
namespace {

bool NeedsQuotes(std::string_view value)
{
    return value.find_first_of(",\"\r\n") != std::string_view::npos;
}

void AppendField(std::string& line, std::string_view value)
{
    if (!NeedsQuotes(value)) {
        line += value;
        return;
    }
    line.push_back('"');
    for (const char c : value) {
        if (c == '"')
            line.push_back('"');
        line.push_back(c);
    }
    line.push_back('"');
}

// Reads records one by one; a quoted field may span lines.
class CsvReader {
public:
    explicit CsvReader(std::string_view text) : m_text(text) {}

    CsvTable Read()
    {
        CsvTable table;
        while (m_pos < m_text.size()) {
            const int line = m_line;
            CsvRecord record;
            if (!ReadRecord(record)) {
                table.records.clear();
                table.lines.clear();
                table.error = "line " + std::to_string(line) + ": " + m_error;
                return table;
            }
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
            m_lastWasQuoted = m_pos < m_text.size() && m_text[m_pos] == '"';
            if (m_lastWasQuoted ? !ReadQuoted(field) : !ReadPlain(field))
                return false;
            record.push_back(std::move(field));
            if (m_pos >= m_text.size())
                return true;
            const char separator = m_text[m_pos++];
            if (separator == ',')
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

    bool ReadPlain(std::string& field)
    {
        while (m_pos < m_text.size() && m_text[m_pos] != ',' && !AtLineEnd()) {
            if (m_text[m_pos] == '"') {
                m_error = "a quote inside a field that does not start with one";
                return false;
            }
            field.push_back(m_text[m_pos++]);
        }
        return true;
    }

    bool ReadQuoted(std::string& field)
    {
        ++m_pos;
        for (;;) {
            if (m_pos >= m_text.size()) {
                m_error = "a quoted field is not closed";
                return false;
            }
            const char c = m_text[m_pos++];
            if (c == '\n')
                ++m_line;
            if (c != '"') {
                field.push_back(c);
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] == '"') {
                field.push_back('"');
                ++m_pos;
                continue;
            }
            if (m_pos < m_text.size() && m_text[m_pos] != ',' && !AtLineEnd()) {
                m_error = "text after the closing quote of a field";
                return false;
            }
            return true;
        }
    }

    std::string_view m_text;
    std::size_t m_pos = 0;
    int m_line = 1;
    bool m_lastWasQuoted = false;
    std::string m_error;
};

} // namespace

std::string CsvLine(const CsvRecord& fields)
{
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            line.push_back(',');
        AppendField(line, fields[i]);
    }
    line += "\r\n";
    return line;
}

CsvTable ParseCsv(std::string_view text)
{
    return CsvReader(text).Read();
}

} // namespace vel::site
