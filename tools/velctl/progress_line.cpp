#include "velctl/progress_line.h"

#include <cstdio>
#include <string>

#include "velctl/terminal.h"

namespace vel::velctl {

ProgressLine::ProgressLine() : m_enabled(IsTerminal(stderr)) {}

void ProgressLine::Show(const site::Progress& progress)
{
    if (!m_enabled)
        return;
    const char* step = progress.step == site::Progress::Step::Reading ? "read" : "written";
    // Carriage return to rewrite the line, and erase what a longer line left behind.
    const std::string line = "\r" + std::to_string(progress.done) + "/" +
                             std::to_string(progress.total) + " " + step + ", " +
                             std::to_string(progress.found) + " found, " +
                             std::to_string(progress.failures) + " failed\x1b[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    m_shown = true;
}

void ProgressLine::Clear()
{
    if (!m_shown)
        return;
    std::fputs("\r\x1b[K", stderr);
    std::fflush(stderr);
    m_shown = false;
}

void ProgressLine::Finish()
{
    if (m_shown)
        std::fputs("\n", stderr);
    m_shown = false;
}

} // namespace vel::velctl
