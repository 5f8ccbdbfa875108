/*
 * Draws and removes a progress line on stderr, with m_shown recording whether one is on the
 * screen. Without a terminal Show returns early, m_shown stays false, and Clear and Finish
 * therefore print nothing.
 */
#include "velctl/progress_line.h"

#include <string>

#include "velctl/output.h"
#include "velctl/terminal.h"

namespace vel::velctl {

ProgressLine::ProgressLine() : m_enabled(IsTerminal(stderr)) {}

void ProgressLine::Show(const site::Progress& progress)
{
    if (!m_enabled)
        return;
    // Gives, for instance, "3/20 read, 2 found, 1 failed".
    const char* step = progress.step == site::Progress::Step::Reading ? "read" : "written";
    // Carriage return to rewrite the line, and erase what a longer line left behind.
    const std::string line = "\r" + std::to_string(progress.done) + "/" +
                             std::to_string(progress.total) + " " + step + ", " +
                             std::to_string(progress.found) + " found, " +
                             std::to_string(progress.failures) + " failed\x1b[K";
    Write(Stream::Err, line);
    m_shown = true;
}

void ProgressLine::Clear()
{
    if (!m_shown)
        return;
    Write(Stream::Err, "\r\x1b[K");
    m_shown = false;
}

void ProgressLine::Finish()
{
    if (m_shown)
        Write(Stream::Err, "\n");
    // The finished line stays on the screen; a later Clear must not wipe the line below it.
    m_shown = false;
}

} // namespace vel::velctl
