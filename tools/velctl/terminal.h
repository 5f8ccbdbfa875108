#pragma once

#include <cstdio>

namespace vel::velctl {

// Whether the stream goes to a terminal (on Windows a console), not a file or a pipe.
[[nodiscard]] bool IsTerminal(std::FILE* stream);

} // namespace vel::velctl
