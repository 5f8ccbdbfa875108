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

} // namespace vel::credentials
