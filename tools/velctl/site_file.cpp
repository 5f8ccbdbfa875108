#include "site_file.h"

#include <filesystem>
#include <fstream>
#include <iostream>

#include "site/job_defaults.h"

namespace vel::velctl {

std::optional<std::string> ReadSiteFile(const std::string& path, std::string_view what)
{
    namespace fs = std::filesystem;
    const auto refuse = [&](std::string_view why) {
        std::cerr << "velctl: cannot read the " << what << " " << path << ": " << why << "\n";
        return std::nullopt;
    };
    // The arguments are UTF-8 on every system.
    const fs::path file = fs::path(std::u8string(path.begin(), path.end()));
    std::error_code error;
    const fs::file_status status = fs::status(file, error);
    if (error)
        return refuse(error.message());
    // Opening a FIFO or a device would wait for a writer or read without end.
    if (!fs::is_regular_file(status))
        return refuse(fs::is_directory(status) ? "it is a directory" : "it is not a regular file");
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return refuse(error.message());
    if (size > site::kMaxSiteFileBytes)
        return refuse("it is larger than " + std::to_string(site::kMaxSiteFileBytes >> 20) +
                      " MiB");
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return refuse("it cannot be opened");
    std::string text;
    // Read no further than the size seen, should the file have grown since.
    text.resize(static_cast<std::size_t>(size));
    stream.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(stream.gcount()));
    if (stream.bad())
        return refuse("reading it failed");
    return text;
}

} // namespace vel::velctl
