/*
 * Makes uniquely named temporary folders and writes one-line files whose permissions are cut down
 * to their owner.
 */
#include "support/private_files.h"

#include <stdlib.h>

#include <fstream>
#include <stdexcept>
#include <string>

namespace vel::test {

namespace fs = std::filesystem;

fs::path MakeTemporaryFolder(std::string_view prefix)
{
    std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
    // mkdtemp replaces the six X in place, so pattern then holds the real path.
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot make a temporary folder " + pattern);
    return pattern;
}

void WritePrivateLine(const fs::path& file, std::string_view text)
{
    std::ofstream(file) << text << "\n";
    fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
}

} // namespace vel::test
