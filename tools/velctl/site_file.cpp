/*
 * Gives the whole content of a site file, or prints one line on stderr saying why there is none.
 * Each kind of problem from the bounded read either returns the content or fills in the reason for
 * that shared line.
 */
#include "velctl/site_file.h"

#include <cstring>

#include "site/bounded_file.h"
#include "site/job_defaults.h"
#include "velctl/output.h"

namespace vel::velctl {

std::optional<std::string> ReadSiteFile(const std::string& path, std::string_view what)
{
    site::BoundedFile file = site::ReadBoundedFile(path, site::kMaxSiteFileBytes);
    std::string why;
    switch (file.problem) {
    case site::BoundedFile::Problem::None:
        return std::move(file.content);
    case site::BoundedFile::Problem::CannotOpen:
    case site::BoundedFile::Problem::CannotRead:
        // file.error is consulted for these two problems alone; the others have fixed texts.
        why = std::strerror(file.error);
        break;
    case site::BoundedFile::Problem::Directory:
        why = "it is a directory";
        break;
    case site::BoundedFile::Problem::NotRegular:
        why = "it is not a regular file";
        break;
    case site::BoundedFile::Problem::TooLarge:
        // Shifting by 20 divides by 1048576, so a limit of 3145728 bytes would read "3 MiB".
        why = "it is larger than " + std::to_string(site::kMaxSiteFileBytes >> 20) + " MiB";
        break;
    }
    PrintError("velctl: cannot read the ", what, " ", path, ": ", why, "\n");
    return std::nullopt;
}

} // namespace vel::velctl
