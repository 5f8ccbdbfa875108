#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QStringList>

#include "gui/device_password.h"
#include "gui/discover_form.h"
#include "gui/main_form.h"
#include "gui/message_boxes.h"
#include "gui/password_dialog.h"
#include "support/simulated_unit.h"

namespace vel::test {

// The password the simulated units take unless a test says otherwise.
inline constexpr char kUnitPassword[] = "secret12";

// The bodies of the form posts the unit received, in order.
[[nodiscard]] QList<QByteArray> Posts(const SimulatedUnit& unit);
// Texts of a test table as the simulated unit's options take them.
[[nodiscard]] std::vector<std::string> StdStrings(const QStringList& texts);

// What a field's background tells: "valid", "invalid" or "default".
[[nodiscard]] QString ColourOf(const QWidget* field);

// Links a discovery window to a main window as the application does (app::Configurator):
// "Поиск блока" shows it and searches, the unit chosen in it goes to the main window.
void LinkAsTheApplication(vel::gui::TMainForm& main, vel::gui::TDiscoverForm& discover);

// A credential store in memory, so the window's password comes from where a test puts it.
class MemoryPasswordStore : public vel::gui::PasswordStore {
public:
    explicit MemoryPasswordStore(std::optional<std::string> stored) : m_stored(std::move(stored)) {}
    void Load(QObject* context,
              std::function<void(const vel::credentials::LoadResult&)> done) override;
    void Save(const std::string& password, QObject* context,
              std::function<void(vel::credentials::StoreStatus)> done) override;

private:
    std::optional<std::string> m_stored;
};

// One main window as the application builds it, with its message boxes and password dialog
// answered by the test instead of the operator.
class MainFormFixture {
public:
    explicit MainFormFixture(std::optional<std::string> storedPassword = kUnitPassword);
    MainFormFixture(const MainFormFixture&) = delete;
    MainFormFixture& operator=(const MainFormFixture&) = delete;

    template <class Widget> [[nodiscard]] Widget* Find(const char* name) const
    {
        return form->findChild<Widget*>(QString::fromLatin1(name));
    }
    [[nodiscard]] QString Text(const char* lineEdit) const
    {
        return Find<QLineEdit>(lineEdit)->text();
    }
    [[nodiscard]] QString StatusPanel(int index) const;
    // The passing message of the status bar, empty when none is shown.
    [[nodiscard]] QString StatusMessage() const;
    // What a control shows, for tables of expected fields. "Name" gives a text field's text,
    // a list's selected index or a check box's state ("1"/"0"); "Name.enabled" its own
    // enabled state together with its parent's ("1"/"0"); "Name.colour" its ColourOf.
    [[nodiscard]] QString Probe(const QString& key) const;
    [[nodiscard]] QString Probe(const char* key) const { return Probe(QString::fromUtf8(key)); }

    // Types the address and presses "Подключиться"; true once the window is connected.
    bool Connect(const QString& address);
    // Presses "Подключиться" for the address and waits until the read-out has failed.
    bool ConnectFails(const QString& address);

    MemoryPasswordStore store;
    vel::gui::DevicePasswordSetting devicePassword;
    vel::gui::MessageBoxRecorder messages;
    vel::gui::PasswordDialogAnswers dialog;
    std::unique_ptr<vel::gui::TMainForm> form;
};

} // namespace vel::test
