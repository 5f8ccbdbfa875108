#pragma once

#include <string>
#include <vector>

namespace vel::velctl {

// The program's arguments as UTF-8, as they come on Linux. Windows hands main() its arguments
// in the ANSI code page, where a Cyrillic name would be lost: there they are taken from the
// wide command line instead.
[[nodiscard]] std::vector<std::string> Utf8Arguments(int argc, char** argv);

} // namespace vel::velctl
