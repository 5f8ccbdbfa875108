#pragma once

#include <functional>
#include <optional>
#include <string>

class QObject;

// The device password in the operating system's credential store (Windows Credential
// Manager, macOS Keychain, Secret Service). The store is asked on a thread of its own and
// answers within 30 s; the calls need a QCoreApplication.
namespace vel::credentials {

enum class StoreStatus { Ok, NotFound, Unavailable };

struct LoadResult {
    StoreStatus status = StoreStatus::Unavailable;
    std::string password; // set when status is Ok
};

// The answer reaches `done` on the context's thread, once, and only while the context lives;
// the caller's events run on meanwhile.
void LoadDevicePassword(QObject* context, std::function<void(const LoadResult&)> done);
void SaveDevicePassword(const std::string& password, QObject* context,
                        std::function<void(StoreStatus)> done);

// For a command-line caller with no window to keep alive: blocks until the store answers.
[[nodiscard]] LoadResult LoadDevicePassword();

// True while a store call that its caller stopped waiting for is still running. Such a call
// blocks Qt's session-bus thread, and Qt's exit handlers wait for that thread for ever: a
// program must then end with EndProcessNow instead of returning from main.
[[nodiscard]] bool StoreCallStillRunning();

// Flushes the standard streams and ends the process with code at once, without exit
// handlers or destructors.
[[noreturn]] void EndProcessNow(int code);

} // namespace vel::credentials
