#pragma once

#include <cstdint>
#include <string>

namespace vel::site {

// A file read whole, if it is a regular file of at most a given size: the one way velctl and the
// site window read the files an operator names (plans, backups, sites, passwords).
struct BoundedFile {
    enum class Problem { None, CannotOpen, CannotRead, Directory, NotRegular, TooLarge };
    Problem problem = Problem::None;
    int error = 0;                 // errno for CannotOpen and CannotRead
    std::string content;           // the bytes, when problem is None
    bool readableByOthers = false; // group or others may read it (not known on Windows)
};

// Opens path (UTF-8) without waiting, so a FIFO without a writer or a device is refused by
// its type, never read; a larger file is refused before it is read, or when it grows beyond
// maxBytes while it is read.
[[nodiscard]] BoundedFile ReadBoundedFile(const std::string& path, std::uintmax_t maxBytes);

} // namespace vel::site
