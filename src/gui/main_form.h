#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QMainWindow>
#include <QString>

#include "core/settings_list.h"
#include "core/vel_type.h"
#include "core/window_fields.h"
#include "device/http_exchange.h"
#include "device/read_out.h"
#include "gui/unit_session.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class MainForm;
}

namespace vel::gui {

class DevicePasswordSetting;

// The main window: the unit address, connect and disconnect, the settings of the connected
// unit in the group box of its kind, reset and apply. Its three state properties are the
// only way it changes between the disconnected and the connected look. The work with the unit
// is its UnitSession's; the window keeps the widgets and the rules of the fields.
class TMainForm : public QMainWindow {
    Q_OBJECT
    Q_PROPERTY(bool IsConnected READ IsConnected WRITE SetIsConnected)
    Q_PROPERTY(vel::core::TVelType VelType READ VelType WRITE SetVelType)
    Q_PROPERTY(bool IsIpAddressStatic READ IsIpAddressStatic WRITE SetIsIpAddressStatic)

public:
    explicit TMainForm(DevicePasswordSetting& devicePassword, QWidget* parent = nullptr);
    ~TMainForm() override;

    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

    [[nodiscard]] bool IsConnected() const { return m_isConnected; }
    void SetIsConnected(bool connected);
    [[nodiscard]] core::TVelType VelType() const { return m_velType; }
    void SetVelType(core::TVelType kind);
    [[nodiscard]] bool IsIpAddressStatic() const;
    void SetIsIpAddressStatic(bool isStatic);

    [[nodiscard]] QPushButton* ConDisconButton() const;
    [[nodiscard]] QLineEdit* IPAddressEdit() const;
    // The press of "Подключиться"/"Отключиться". The program presses it through here: a
    // disabled button (an invalid name while connected) ignores QPushButton::click().
    void ConDisconButtonClick();

    // The settings last read from the unit.
    [[nodiscard]] const core::SettingsList& ReadList() const { return m_session.ReadList(); }
    // The settings of the last write.
    [[nodiscard]] const core::SettingsList& ApplyList() const { return m_session.ApplyList(); }

public Q_SLOTS:
    // A unit chosen in another window: disconnects from the connected one, puts the address
    // in the address field and brings the window up with that field focused, where Return
    // connects. Nothing is read from the unit until the operator connects.
    void ConnectToUnit(const QString& address);
    // A unit opened from the site table: as ConnectToUnit, then connects at once.
    void OpenUnit(const QString& address);

Q_SIGNALS:
    // The window was closed; the program ends.
    void Closed();
    // "Поиск блока": the discovery window is to show and search.
    void searchRequested();
    // "Объект..." (Ctrl+O): the site window is to show.
    void siteWindowRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The bytes a text field was last filled with, and the text it then showed: an unedited
    // field gives its bytes back unchanged, even when they are not UTF-8.
    struct FilledText {
        std::string raw;
        QString shown;
    };

    void BuildWindow();
    void ConnectHandlers();
    void FormCreate();

    void SetFieldsEnabled(bool enabled);
    void SetChildrenEnabled(QWidget* container, bool enabled);
    void ApplyHeightRule();
    void PlaceAnchoredControls(int clientHeight);

    // Field rules.
    void TrimEditText(QLineEdit* edit);
    void MarkValidity(QLineEdit* edit, bool valid);
    void IPAddressEditChange();
    void NewEditChange(QLineEdit* sender);
    void DHCPNameEditChange();
    void SNMPLocEditChange();
    void FollowNameRules();
    void IpAddressDhcpRadioChange();
    void IpAddressStaticRadioChange();
    void StreamTypeEditChange();
    void StreamConnTypeGLEditChange();
    void VolumeEditChange();
    void AdditSetCheckBoxChange();

    // Connect, disconnect and the read-out's steps on the GUI thread.
    void IPAddressEditKeyDown(int key);
    void DiscoverButtonClick();
    void StartReadOut(std::string devicePassword);
    void ShowReadOutRunning(bool running);
    void ReadOutEnded(const device::ReadResult& result);
    void ReadDone();
    void ReadFailed(core::DeviceResult code);
    void RetryConnect(const std::optional<std::string>& password);
    void TellReadFailure(std::string_view message);

    // The fields and the read list.
    void ShowSettings();
    void ResetButtonClick();
    [[nodiscard]] core::WindowFields FieldsFromWidgets() const;
    void FieldsToWidgets(const core::WindowFields& fields, bool complete);
    [[nodiscard]] std::string TextOf(const QWidget* field, const QString& text) const;
    void FillText(QLineEdit* edit, const std::string& raw);
    void FillVolume(const std::string& raw);

    // Apply and the write's steps on the GUI thread.
    void ApplyButtonClick();
    void Apply(const std::string& devicePassword);
    [[nodiscard]] bool FieldsWritable();
    void WriteDone(const device::WriteResult& result);
    void RestoreEditsAfterFailedWrite();

    std::unique_ptr<Ui::MainForm> m_ui;
    DevicePasswordSetting& m_devicePassword;
    QLabel* m_statusPanels[2] = {nullptr, nullptr};

    bool m_isConnected = false;
    core::TVelType m_velType = core::TVelType::velUnknown;
    // The window's height at creation, from the .ui: the height without the extended options.
    int m_savedHeight = 0;
    // The .ui's places of the controls that follow the window's bottom edge.
    int m_terminalBoxHeight = 0;
    int m_centralBoxHeight = 0;
    int m_bottomButtonsTop = 0;
    // The fields as the operator left them at the last "Применить", for a write that fails.
    core::WindowFields m_appliedFields;
    std::map<const QWidget*, FilledText> m_filled;

    // From the press of "Подключиться" to the read-out's end, the password's finding included.
    bool m_readOutRunning = false;
    // Last: destroyed first, so no device work hands anything back to a window being taken
    // apart.
    UnitSession m_session;
};

} // namespace vel::gui
