#pragma once

#include <string>
#include <string_view>

#include "core/settings_list.h"

namespace vel::site {

struct BackupParse {
    SettingsList settings; // the 63 lines in the read-out's order
    std::string error;     // why the text is no backup; settings empty then
};

// Reads a backup: the 63 "name=value" lines that velctl read prints (LF or CR LF line ends,
// control bytes and backslashes as "\xHH"), each name of the read-out once, in any order.
[[nodiscard]] BackupParse ParseBackup(std::string_view text);

} // namespace vel::site
