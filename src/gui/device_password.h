#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include "credentials/credential_store.h"

class QWidget;

namespace vel::gui {

// Where the setting keeps the password between sessions: the system credential store in the
// application, a double in tests. Each answer comes to `done` on the context's thread, once,
// while the context lives; it may come at once.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;
    virtual void Load(QObject* context,
                      std::function<void(const credentials::LoadResult&)> done) = 0;
    virtual void Save(const std::string& password, QObject* context,
                      std::function<void(credentials::StoreStatus)> done) = 0;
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

    // What a caller does once a password is known: nothing when the operator cancelled.
    using Then = std::function<void(const std::optional<std::string>& password)>;

    // Makes a password known before a unit is contacted, then calls `then` (at once when it is
    // known already), only while `parent` lives.
    void EnsureKnown(QWidget* parent, Then then);

    // The unit refused the password: the operator may give another one, which `then` gets
    // (nothing when the operator cancelled).
    void OfferAfterAuthFailure(QWidget* parent, Then then = {});

    // The operator changes the password at will.
    void Edit(QWidget* parent);

private:
    // Runs `then` once the store has been asked, the first time, or at once.
    void LoadOnce(std::function<void()> then);
    void Keep(QWidget* parent, const QString& password);

    PasswordStore& m_store;
    std::optional<std::string> m_password;
    bool m_loadTried = false;
    bool m_loaded = false;
    // Steps waiting for the store's first answer.
    std::vector<std::function<void()>> m_afterLoad;
    bool m_storeUsable = true;
    bool m_toldNotRemembered = false;
};

} // namespace vel::gui
