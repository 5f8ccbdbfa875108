#pragma once

#include "site/progress.h"

namespace vel::velctl {

// One line on stderr, rewritten in place, while a site command works; only when stderr is a
// terminal, so that logs and pipes get none of it.
class ProgressLine {
public:
    ProgressLine();
    void Show(const site::Progress& progress);
    // Wipes the line, so that a row printed to the same terminal starts on a line of its own;
    // the next Show draws it again.
    void Clear();
    // Ends the line, so that later messages start on their own.
    void Finish();

private:
    bool m_enabled;
    bool m_shown = false;
};

} // namespace vel::velctl
