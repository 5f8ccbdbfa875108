#include "velctl/table_output.h"

#include <cstdlib>

#include "core/byte_escaping.h"
#include "velctl/output.h"
#include "velctl/terminal.h"

namespace vel::velctl {

TableOutput::TableOutput(char separator, ProgressLine& progress)
    : m_separator(separator), m_toTerminal(IsTerminal(stdout)), m_progress(progress)
{
}

void TableOutput::Row(site::CsvRecord record)
{
    const std::lock_guard lock(m_mutex);
    WriteLocked(std::move(record));
}

void TableOutput::Raw(std::string_view bytes)
{
    const std::lock_guard lock(m_mutex);
    Write(Stream::Out, bytes);
}

void TableOutput::Progress(const site::Progress& progress)
{
    const std::lock_guard lock(m_mutex);
    m_progress.Show(progress);
}

void TableOutput::EndWith(const std::vector<site::CsvRecord>& lastRows, int exitCode)
{
    // Held until the end: no row of a job thread can start after these.
    m_mutex.lock();
    for (const site::CsvRecord& record : lastRows)
        WriteLocked(record);
    m_progress.Finish();
    std::_Exit(exitCode);
}

void TableOutput::WriteLocked(site::CsvRecord record)
{
    // A terminal gets the units' control bytes escaped, so that no unit can move the cursor
    // or retitle the window; a file or a pipe gets them as they are, a lossless record.
    if (m_toTerminal) {
        for (std::string& field : record)
            field = core::EscapeControlBytes(field);
        m_progress.Clear();
    }
    Write(Stream::Out, site::CsvLine(record, m_separator));
}

} // namespace vel::velctl
