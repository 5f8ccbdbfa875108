#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vel::velctl {

// Reads a plan or backup: a regular file of at most the site files' size limit. A directory,
// FIFO or device, a larger file or one that cannot be read: says why on stderr (naming
// `what`, e.g. "plan") and gives nothing, at once, without reading it.
[[nodiscard]] std::optional<std::string> ReadSiteFile(const std::string& path,
                                                      std::string_view what);

} // namespace vel::velctl
