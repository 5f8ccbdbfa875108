#pragma once

#include <optional>
#include <string>

// The device password in the operating system's credential store (Windows Credential
// Manager, macOS Keychain, Secret Service). Calls block until the store has answered, at
// most 30 s, while the caller's other events keep running; they need a QCoreApplication.
namespace vel::credentials {

enum class StoreStatus { Ok, NotFound, Unavailable };

struct LoadResult {
    StoreStatus status = StoreStatus::Unavailable;
    std::string password; // set when status is Ok
};

[[nodiscard]] LoadResult LoadDevicePassword();
[[nodiscard]] StoreStatus SaveDevicePassword(const std::string& password);

// True while a store call that its caller stopped waiting for is still running. Such a call
// blocks Qt's session-bus thread, and Qt's exit handlers wait for that thread for ever: a
// program must then end with EndProcessNow instead of returning from main.
[[nodiscard]] bool StoreCallStillRunning();

// Flushes the standard streams and ends the process with code at once, without exit
// handlers or destructors.
[[noreturn]] void EndProcessNow(int code);

} // namespace vel::credentials
