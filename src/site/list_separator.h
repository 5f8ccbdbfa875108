#pragma once

// Tables for Excel on this machine.
namespace vel::site {

// The separator Excel uses for a CSV file on this machine: on Windows the list separator of
// the user's regional settings, elsewhere ";" (Excel's in a Russian locale).
[[nodiscard]] char ExcelListSeparator();

} // namespace vel::site
