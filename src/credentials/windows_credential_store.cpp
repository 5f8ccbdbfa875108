/*
 * Reads or writes one credential through blocking Win32 calls. The answer function therefore runs
 * on the calling thread before StartStoreRequest returns, with an empty secret after a write or a
 * failed read.
 */
#include <string>

// clang-format off
#include <windows.h>
// wincred.h needs the types of windows.h.
#include <wincred.h>
// clang-format on

#include "credentials/store_request.h"

// The Windows Credential Manager, called directly: a generic credential of the current user.
namespace vel::credentials::detail {
namespace {

const wchar_t kTarget[] = L"velconfig/DevicePassword";

StoreStatus Read(QByteArray& secret)
{
    PCREDENTIALW credential = nullptr;
    // On failure no credential was allocated, so there is nothing to free.
    if (!CredReadW(kTarget, CRED_TYPE_GENERIC, 0, &credential))
        return GetLastError() == ERROR_NOT_FOUND ? StoreStatus::NotFound : StoreStatus::Unavailable;
    // The blob is copied by its byte count, and before CredFree, which releases the memory it lies
    // in.
    secret = QByteArray(reinterpret_cast<const char*>(credential->CredentialBlob),
                        static_cast<qsizetype>(credential->CredentialBlobSize));
    CredFree(credential);
    return StoreStatus::Ok;
}

StoreStatus Write(const QByteArray& secret)
{
    // The structure takes non-const string pointers, so these writable copies must live until
    // CredWriteW returns.
    std::wstring target(kTarget);
    std::wstring user(L"velconfig");
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = target.data();
    credential.UserName = user.data();
    credential.CredentialBlobSize = static_cast<DWORD>(secret.size());
    credential.CredentialBlob =
        reinterpret_cast<LPBYTE>(const_cast<char*>(secret.constData())); // read only
    // The credential outlasts the logon session but stays on this computer.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    return CredWriteW(&credential, 0) ? StoreStatus::Ok : StoreStatus::Unavailable;
}

} // namespace

void StartStoreRequest(const StoreRequest& request, StoreAnswer answer)
{
    QByteArray secret;
    const StoreStatus status =
        request.kind == StoreRequest::Kind::Write ? Write(request.secret) : Read(secret);
    answer(status, secret);
}

} // namespace vel::credentials::detail
