#pragma once

#include <string>
#include <string_view>

#include "core/settings_list.h"

// A unit's settings as a backup file: the 63 "name=value" lines of the read-out, with every
// control byte and backslash of a value as "\xHH", so a value cannot forge a line.
namespace vel::site {

// The backup of a read-out, LF line ends: what velctl read prints.
[[nodiscard]] std::string BackupText(const core::SettingsList& settings);

struct BackupParse {
    core::SettingsList settings; // the 63 lines in the read-out's order
    std::string error;           // why the text is no backup, naming the line; settings empty then
};

// Reads a backup (LF or CR LF line ends), each name of the read-out once, in any order. The
// settings the window reads as numbers (addresses, masks, gateways, DNS servers, the volume,
// the stream ports, the bitrate's index) must be digits within their range, or nothing for a
// field the unit did not show; the kind marker must be one; every other value is taken as it
// stands, as a read-out passes it through.
[[nodiscard]] BackupParse ParseBackup(std::string_view text);

} // namespace vel::site
