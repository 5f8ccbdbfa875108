#pragma once

#include <csignal>

// Every exit code of velctl, and of the rows its site commands print. The device results
// 1 to 5 (core/device_result.h) are exit codes and row results as they stand.
namespace vel::velctl {

inline constexpr int kExitOk = 0;
// A site command: a row did not end well; discover: the search could not run.
inline constexpr int kExitSomeFailed = 1;
// The unit's (or a backup's) values hold what the window cannot take.
inline constexpr int kExitUnusableSettings = 6;
// A backup or plan row of another kind than the unit.
inline constexpr int kExitKindMismatch = 7;
// A plan row whose address is not answered by its MAC alone.
inline constexpr int kExitMacMismatch = 8;
// A unit would be given an address that another unit holds or that answers on the network:
// nothing was written.
inline constexpr int kExitAddressInUse = 9;
// A bad argument, file or edit: nothing was sent (or, for plan, nothing was written).
inline constexpr int kExitUsage = 64;
inline constexpr int kExitNoPassword = 65;
// Ended by a signal: 128 and the signal's number, as a shell reports it.
inline constexpr int kExitSignalBase = 128;
inline constexpr int kExitInterrupted = kExitSignalBase + SIGINT;

} // namespace vel::velctl
