#pragma once

#include <mutex>
#include <string>

#include "site/csv.h"
#include "velctl/progress_line.h"

namespace vel::velctl {

// The CSV table of a site command on stdout. Each row goes out whole in one write and is
// flushed at once, so whatever ends the process, the output ends with a whole row and no
// row printed before is lost. Rows may come from any thread.
class TableOutput {
public:
    // separator: the table's field separator; progress: the line to clear before a row
    // when both go to one terminal.
    TableOutput(char separator, ProgressLine& progress);

    void Row(site::CsvRecord record);
    // Bytes that precede the table, such as a BOM.
    void Raw(std::string_view bytes);
    void Progress(const site::Progress& progress);
    // Prints the last rows and ends the process with the code, no other row coming between.
    [[noreturn]] void EndWith(const std::vector<site::CsvRecord>& lastRows, int exitCode);

private:
    void WriteLocked(site::CsvRecord record);

    std::mutex m_mutex;
    char m_separator;
    bool m_toTerminal;
    ProgressLine& m_progress;
};

} // namespace vel::velctl
