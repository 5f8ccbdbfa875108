#pragma once

#include <functional>

#include <QByteArray>

#include "credentials/credential_store.h"

// One read or write of the device password in the system's credential store, made by the
// platform's back end: QtKeychain (Secret Service, macOS Keychain) or, on Windows, the
// Credential Manager itself.
namespace vel::credentials::detail {

struct StoreRequest {
    enum class Kind { Read, Write };
    Kind kind = Kind::Read;
    QByteArray secret; // the password to write, its exact bytes
};

// Called once, on the thread that started the request, when the store has answered; a read
// that found the password gives its bytes.
using StoreAnswer = std::function<void(StoreStatus status, const QByteArray& secret)>;

// Starts the request on the calling thread, which runs an event loop for as long as the store
// takes to answer.
void StartStoreRequest(const StoreRequest& request, StoreAnswer answer);

} // namespace vel::credentials::detail
