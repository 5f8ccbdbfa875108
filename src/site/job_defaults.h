#pragma once

#include <cstdint>

// The defaults and bounds of the site jobs, shared by the command line and the windows.
namespace vel::site {

// Units read at once by an inventory: reads mostly wait for slow or absent units.
inline constexpr int kInventoryJobs = 64;
// Plan rows at once: each one writes a unit, so fewer run side by side.
inline constexpr int kPlanJobs = 8;
inline constexpr int kMaxJobs = 256;
// How long a search listens for answers.
inline constexpr int kSearchSeconds = 2;
// A plan or backup larger than this is no file a person wrote or a spreadsheet saved.
inline constexpr std::uintmax_t kMaxSiteFileBytes = 16 * 1024 * 1024;

} // namespace vel::site
