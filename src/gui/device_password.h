#pragma once

#include <optional>
#include <string>

#include <QObject>

#include "credentials/credential_store.h"

class QWidget;

namespace vel::credentials {

// Where the setting keeps the password between sessions: the system credential store in the
// application, a double in tests.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    [[nodiscard]] virtual LoadResult Load() = 0;
    [[nodiscard]] virtual StoreStatus Save(const std::string& password) = 0;
};

// The device password setting of one session, on the GUI thread. It is taken from the store
// once, asked from the operator when unknown, and saved to the store when the operator sets
// it; without a usable store it lives in memory until the program ends.
class DevicePasswordSetting : public QObject {
    Q_OBJECT
public:
    // Kept in the system credential store.
    explicit DevicePasswordSetting(QObject* parent = nullptr);
    // Kept in the given store, which must outlive the setting.
    explicit DevicePasswordSetting(PasswordStore& store, QObject* parent = nullptr);

    // The password in use (UTF-8), nothing while none is known.
    [[nodiscard]] std::optional<std::string> Current() const;

    // Makes a password known before a unit is contacted; false when the operator cancelled.
    bool EnsureKnown(QWidget* parent);

    // The unit refused the password: the operator may give another one.
    void OfferAfterAuthFailure(QWidget* parent);

    // The operator changes the password at will.
    void Edit(QWidget* parent);

private:
    void LoadOnce();
    void Keep(QWidget* parent, const QString& password);

    PasswordStore& m_store;
    std::optional<std::string> m_password;
    bool m_loadTried = false;
    bool m_storeUsable = true;
    bool m_toldNotRemembered = false;
};

} // namespace vel::credentials
