#pragma once

#include <string>

namespace vel::velctl {

struct PasswordFileRead {
    bool ok = false;
    std::string password; // the first line without its line end, when ok
    std::string problem;  // why no usable password came from the file
    bool readableByOthers = false;
};

// The longest password file taken; anything longer is not a password file.
inline constexpr std::size_t kMaxPasswordFileBytes = 4096;

// Reads a device password file: a regular file only (a FIFO or a device would block or
// never end), at most kMaxPasswordFileBytes, whose first line is not empty. An empty
// password would be sent to the unit and clear the one it has.
[[nodiscard]] PasswordFileRead ReadPasswordFile(const std::string& path);

} // namespace vel::velctl
