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

// Reads a backup (LF or CR LF line ends), each name of the read-out once, in any order. Every
// value must be one a read-out gives for its setting: the kind marker; for a number (or
// nothing, for a field the unit did not show) digits only, within the setting's range (a byte,
// a word or a bit); a word for a list's selection; texts are taken as they are.
[[nodiscard]] BackupParse ParseBackup(std::string_view text);

} // namespace vel::site
