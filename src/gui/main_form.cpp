#include "gui/main_form.h"

#include <chrono>
#include <exception>
#include <fstream>
#include <optional>
#include <string_view>
#include <utility>

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPalette>
#include <QRadioButton>
#include <QStatusBar>
#include <QTimer>

#include "core/address_rules.h"
#include "core/apply_list.h"
#include "core/device_result.h"
#include "core/field_rules.h"
#include "core/integer_text.h"
#include "core/settings_fill.h"
#include "core/write_checks.h"
#include "gui/about_text.h"
#include "gui/caption_style.h"
#include "gui/device_password.h"
#include "gui/message_boxes.h"
#include "gui/window_font.h"
#include "gui/window_placement.h"
#include "gui/write_refusal_text.h"
#include "ui_main_form.h"

namespace vel::gui {
namespace {

constexpr int kExtendedHeight = 474;
constexpr int kStatusBarHeight = 23;
constexpr int kStatusPanelWidths[2] = {80, 210};
constexpr int kVolumeTypedLength = 3;

// A read-out waits this long before it takes the address, so that the press which started it
// has been handled.
constexpr std::chrono::milliseconds kStartDelay{10};

const QColor kValidColour(204, 255, 204);
const QColor kInvalidColour(255, 204, 204);

const QString kConnect = QStringLiteral("Подключиться");
const QString kDisconnect = QStringLiteral("Отключиться");
const QString kStatusConnected = QStringLiteral(" Подключено");
const QString kStatusDisconnected = QStringLiteral(" Отключено");
const QString kStatusTerminal = QStringLiteral(" ВЕЛ ТН");
const QString kStatusCentral = QStringLiteral(" ВЕЛ ГЛ");
const QString kNotWritten = QStringLiteral("Настройки не записаны: ");
const QString kPasswordAction = QStringLiteral("Пароль устройства...");
const QString kReadingOut = QStringLiteral("Чтение настроек блока...");
const QString kClosingAfterWrite =
    QStringLiteral("Настройки записываются: программа закроется, когда блок ответит");

QString FromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void SetBaseColour(QWidget* field, const QColor& colour)
{
    QPalette palette = field->palette();
    palette.setColor(QPalette::Base, colour);
    field->setPalette(palette);
}

// An empty palette makes the field take its inherited colours again.
void SetDefaultColour(QWidget* field)
{
    field->setPalette(QPalette());
}

// The field's own flag, not the one it inherits from a disabled group box.
bool IsOwnEnabled(const QWidget* field)
{
    return !field->testAttribute(Qt::WA_ForceDisabled);
}

// Nothing reads "tst" back, so a failure to write it must not stop the fill.
void SaveTstFile(const core::SettingsList& readList)
{
    std::ofstream file("tst", std::ios::binary | std::ios::trunc);
    file << core::TstFileContent(readList);
}

} // namespace

TMainForm::TMainForm(gui::DevicePasswordSetting& devicePassword, QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::MainForm>()), m_devicePassword(devicePassword)
{
    BuildWindow();
    ConnectHandlers();
    FormCreate();
}

// Running device work is stopped and ends before the window's parts go (m_session is the last
// member, so it is destroyed first).
TMainForm::~TMainForm() = default;

void TMainForm::BuildWindow()
{
    // Before the controls exist, so that they are made in it rather than changed to it.
    setFont(WindowFont());
    m_ui->setupUi(this);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    auto* captionStyle = new CaptionStyle;
    captionStyle->setParent(this);
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (qobject_cast<QCheckBox*>(button) != nullptr ||
            qobject_cast<QRadioButton*>(button) != nullptr)
            button->setStyle(captionStyle);
    }
    // The caption hides the address group's frame behind it, as a group box title does.
    m_ui->IpAddressStaticRadio->setAutoFillBackground(true);
    setFixedSize(size());
    MoveOntoScreen(*this, QPoint(409, 116));

    m_ui->MainStatusBar->setFixedHeight(kStatusBarHeight);
    m_ui->MainStatusBar->setSizeGripEnabled(false);
    for (int i = 0; i < 2; ++i) {
        m_statusPanels[i] = new QLabel(m_ui->MainStatusBar);
        m_statusPanels[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        m_statusPanels[i]->setFixedWidth(kStatusPanelWidths[i]);
        m_statusPanels[i]->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        m_ui->MainStatusBar->addWidget(m_statusPanels[i]);
    }

    // Return presses a focused button, as on Windows.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setAutoDefault(true);

    m_ui->SonicIPCheckBox->hide();
    m_ui->VolumeOverEdit->hide();
    m_ui->OtherParamsGBox->hide();
    m_ui->VELGLSettingsGBox->hide();
    // The mirror starts with the spin edit's value rather than empty.
    m_ui->VolumeOverEdit->setText(m_ui->VolumeEdit->text());

    auto* passwordAction = new QAction(kPasswordAction, this);
    passwordAction->setObjectName(QStringLiteral("DevicePasswordAction"));
    passwordAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    connect(passwordAction, &QAction::triggered, this, [this] { m_devicePassword.Edit(this); });
    addAction(passwordAction);
    // A window shortcut: it works wherever the focus is in the window.
    auto* siteAction = new QAction(QStringLiteral("Объект..."), this);
    siteAction->setObjectName(QStringLiteral("SiteWindowAction"));
    siteAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(siteAction, &QAction::triggered, this, &TMainForm::siteWindowRequested);
    addAction(siteAction);
    auto* aboutAction = new QAction(QStringLiteral("О программе"), this);
    aboutAction->setObjectName(QStringLiteral("AboutAction"));
    connect(aboutAction, &QAction::triggered, this, [this] { ShowMessage(this, AboutText()); });
    addAction(aboutAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

void TMainForm::ConnectHandlers()
{
    Ui::MainForm& ui = *m_ui;
    connect(ui.IPAddressEdit, &QLineEdit::textChanged, this, [this] { IPAddressEditChange(); });
    ui.IPAddressEdit->installEventFilter(this);
    for (QLineEdit* edit : {ui.NewIPAddressEdit, ui.NewMaskEdit, ui.NewGWEdit, ui.NewDNSEdit})
        connect(edit, &QLineEdit::textChanged, this, [this, edit] { NewEditChange(edit); });
    connect(ui.DHCPNameEdit, &QLineEdit::textChanged, this, [this] { DHCPNameEditChange(); });
    connect(ui.SNMPLocEdit, &QLineEdit::textChanged, this, [this] { SNMPLocEditChange(); });
    connect(ui.IpAddressDhcpRadio, &QRadioButton::toggled, this,
            [this] { IpAddressDhcpRadioChange(); });
    connect(ui.IpAddressStaticRadio, &QRadioButton::toggled, this,
            [this] { IpAddressStaticRadioChange(); });
    // Only the operator's choice runs a list's rule; a selection set by the program does not.
    connect(ui.StreamTypeEdit, &QComboBox::activated, this, [this] { StreamTypeEditChange(); });
    connect(ui.StreamConnTypeGLEdit, &QComboBox::activated, this,
            [this] { StreamConnTypeGLEditChange(); });
    connect(ui.VolumeEdit, &QSpinBox::textChanged, this, [this] { VolumeEditChange(); });
    connect(ui.AdditSetCheckBox, &QCheckBox::toggled, this, [this] { AdditSetCheckBoxChange(); });
    connect(ui.ConDisconButton, &QPushButton::clicked, this, [this] { ConDisconButtonClick(); });
    connect(ui.DiscoverButton, &QPushButton::clicked, this, [this] { DiscoverButtonClick(); });
    connect(ui.ResetButton, &QPushButton::clicked, this, [this] { ResetButtonClick(); });
    connect(ui.ApplyButton, &QPushButton::clicked, this, [this] { ApplyButtonClick(); });
    connect(&m_session, &UnitSession::readEnded, this, &TMainForm::ReadOutEnded);
    connect(&m_session, &UnitSession::writeEnded, this, &TMainForm::WriteDone);
}

// The lists start empty with the window. The .ui gives the design places.
void TMainForm::FormCreate()
{
    m_savedHeight = height();
    m_terminalBoxHeight = m_ui->VELSettingsGBox->height();
    m_centralBoxHeight = m_ui->VELGLSettingsGBox->height();
    m_bottomButtonsTop = m_ui->ApplyButton->y();
    m_ui->VolumeEdit->findChild<QLineEdit*>()->setMaxLength(kVolumeTypedLength);
    IPAddressEditChange();
    SetIsConnected(false);
    ApplyHeightRule();
}

QPushButton* TMainForm::ConDisconButton() const
{
    return m_ui->ConDisconButton;
}

QLineEdit* TMainForm::IPAddressEdit() const
{
    return m_ui->IPAddressEdit;
}

void TMainForm::ConnectToUnit(const QString& address)
{
    if (IsConnected()) {
        // Pressed through here: a button disabled by an invalid field ignores click().
        ConDisconButtonClick();
    }
    m_ui->IPAddressEdit->setText(address);
    // The operator goes on in the address field: Return connects.
    raise();
    activateWindow();
    m_ui->IPAddressEdit->setFocus(Qt::OtherFocusReason);
}

void TMainForm::OpenUnit(const QString& address)
{
    ConnectToUnit(address);
    if (!IsConnected())
        ConDisconButtonClick();
}

// ---- State ----

void TMainForm::SetIsConnected(bool connected)
{
    Ui::MainForm& ui = *m_ui;
    SetFieldsEnabled(connected);
    ui.ResetButton->setEnabled(connected);
    ui.ApplyButton->setEnabled(connected);
    ui.ConDisconButton->setText(connected ? kDisconnect : kConnect);
    ui.IPAddressEdit->setEnabled(!connected);
    QFont addressFont = ui.IPAddressEdit->font();
    if (connected) {
        SetVelType(core::GetVelType(m_session.ReadList()));
        SetDefaultColour(ui.IPAddressEdit);
        ui.IPAddressEdit->setAlignment(Qt::AlignCenter);
        addressFont.setBold(true);
        ui.IPAddressEdit->setFont(addressFont);
        m_statusPanels[0]->setText(kStatusConnected);
        ShowSettings();
    } else {
        SetVelType(core::TVelType::velUnknown);
        m_statusPanels[0]->setText(kStatusDisconnected);
        addressFont.setBold(false);
        ui.IPAddressEdit->setFont(addressFont);
        ui.IPAddressEdit->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        IPAddressEditChange();
    }
    // Stored last: while the steps above run, the old value is still read.
    m_isConnected = connected;
}

void TMainForm::SetVelType(core::TVelType kind)
{
    m_velType = kind;
    ApplyHeightRule();
    switch (kind) {
    case core::TVelType::velTN:
        m_statusPanels[1]->setText(kStatusTerminal);
        m_ui->VELGLSettingsGBox->hide();
        m_ui->VELSettingsGBox->show();
        break;
    case core::TVelType::velGL:
        m_statusPanels[1]->setText(kStatusCentral);
        m_ui->VELSettingsGBox->hide();
        m_ui->VELGLSettingsGBox->show();
        break;
    case core::TVelType::velUnknown:
        m_statusPanels[1]->clear();
        break;
    }
}

bool TMainForm::IsIpAddressStatic() const
{
    return m_ui->IpAddressStaticRadio->isChecked();
}

void TMainForm::SetIsIpAddressStatic(bool isStatic)
{
    if (isStatic)
        m_ui->IpAddressStaticRadio->setChecked(true);
    else
        m_ui->IpAddressDhcpRadio->setChecked(true);
    m_ui->IpAddressGBox->setEnabled(isStatic);
}

void TMainForm::SetFieldsEnabled(bool enabled)
{
    // While disconnected the plain edit box covers the spin edit.
    m_ui->VolumeOverEdit->setVisible(!enabled);
    SetChildrenEnabled(m_ui->VELSettingsGBox, enabled);
    if (enabled)
        StreamTypeEditChange();
    SetChildrenEnabled(m_ui->VELGLSettingsGBox, enabled);
    if (enabled)
        StreamConnTypeGLEditChange();
}

void TMainForm::SetChildrenEnabled(QWidget* container, bool enabled)
{
    for (QObject* object : container->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (child == nullptr)
            continue;
        child->setEnabled(enabled);
        const bool isEditBox = qobject_cast<QLineEdit*>(child) != nullptr ||
                               qobject_cast<QAbstractSpinBox*>(child) != nullptr;
        if (isEditBox && !enabled)
            SetDefaultColour(child);
        if (qobject_cast<QGroupBox*>(child) != nullptr)
            SetChildrenEnabled(child, enabled);
    }
}

void TMainForm::ApplyHeightRule()
{
    const bool extended = m_ui->AdditSetCheckBox->isChecked();
    m_ui->OtherParamsGBox->setVisible(extended);
    const int height = extended ? kExtendedHeight : m_savedHeight;
    setFixedSize(width(), height);
    PlaceAnchoredControls(height);
}

// The settings boxes grow with the window; reset and apply stay at its bottom edge.
void TMainForm::PlaceAnchoredControls(int clientHeight)
{
    const int grown = clientHeight - m_savedHeight;
    Ui::MainForm& ui = *m_ui;
    ui.VELSettingsGBox->resize(ui.VELSettingsGBox->width(), m_terminalBoxHeight + grown);
    ui.VELGLSettingsGBox->resize(ui.VELGLSettingsGBox->width(), m_centralBoxHeight + grown);
    ui.ResetButton->move(ui.ResetButton->x(), m_bottomButtonsTop + grown);
    ui.ApplyButton->move(ui.ApplyButton->x(), m_bottomButtonsTop + grown);
}

void TMainForm::AdditSetCheckBoxChange()
{
    // While a name rule keeps "Отключиться" disabled, the fields (both in the extended
    // options) stay in sight.
    const bool keepOpen = IsConnected() && !m_ui->ConDisconButton->isEnabled();
    if (keepOpen && !m_ui->AdditSetCheckBox->isChecked()) {
        m_ui->AdditSetCheckBox->setChecked(true);
        return;
    }
    ApplyHeightRule();
}

// ---- Field rules ----

void TMainForm::TrimEditText(QLineEdit* edit)
{
    const core::TrimOutcome outcome =
        core::TrimKeepingCaret(edit->text().toStdString(), edit->cursorPosition());
    if (!outcome.changed)
        return;
    // Runs the field's change handler once more; that run finds nothing to trim.
    edit->setText(FromUtf8(outcome.text));
    if (outcome.caret)
        edit->setCursorPosition(*outcome.caret);
}

void TMainForm::MarkValidity(QLineEdit* edit, bool valid)
{
    if (!IsOwnEnabled(edit))
        SetDefaultColour(edit);
    else
        SetBaseColour(edit, valid ? kValidColour : kInvalidColour);
}

void TMainForm::IPAddressEditChange()
{
    QLineEdit* edit = m_ui->IPAddressEdit;
    TrimEditText(edit);
    const bool valid = core::IsValidIpAddress(edit->text().toStdString());
    MarkValidity(edit, valid);
    m_ui->ConDisconButton->setEnabled(valid);
}

void TMainForm::NewEditChange(QLineEdit* sender)
{
    TrimEditText(sender);
    const core::AddressVerdicts verdicts = core::CheckAddressFields(
        m_ui->NewIPAddressEdit->text().toStdString(), m_ui->NewMaskEdit->text().toStdString(),
        m_ui->NewGWEdit->text().toStdString());
    MarkValidity(m_ui->NewIPAddressEdit, verdicts.address);
    MarkValidity(m_ui->NewMaskEdit, verdicts.mask);
    MarkValidity(m_ui->NewGWEdit, verdicts.gateway);
}

void TMainForm::DHCPNameEditChange()
{
    QLineEdit* edit = m_ui->DHCPNameEdit;
    TrimEditText(edit);
    const bool valid = core::IsNameValid(edit->text().toStdString());
    MarkValidity(edit, valid);
    m_ui->ConDisconButton->setEnabled(valid);
}

void TMainForm::SNMPLocEditChange()
{
    QLineEdit* edit = m_ui->SNMPLocEdit;
    TrimEditText(edit);
    const bool valid = core::IsLocationValid(edit->text().toStdString());
    MarkValidity(edit, valid);
    m_ui->ConDisconButton->setEnabled(valid);
}

// After a fill "Отключиться" follows the location, the last name rule of the fill, on what the
// field holds now, changed by the fill or not: the same unit always leaves the same state. A
// location that disables the button is shown, in its colour, so the operator sees why. Fields
// of the hidden terminal box do not rule.
void TMainForm::FollowNameRules()
{
    Ui::MainForm& ui = *m_ui;
    if (ui.VELSettingsGBox->isHidden()) {
        ui.ConDisconButton->setEnabled(true);
        return;
    }
    const bool valid = core::IsLocationValid(ui.SNMPLocEdit->text().toStdString());
    ui.ConDisconButton->setEnabled(valid);
    if (!valid) {
        MarkValidity(ui.SNMPLocEdit, false);
        ui.AdditSetCheckBox->setChecked(true);
    }
}

void TMainForm::IpAddressDhcpRadioChange()
{
    if (m_ui->IpAddressDhcpRadio->isChecked())
        SetIsIpAddressStatic(false);
}

void TMainForm::IpAddressStaticRadioChange()
{
    if (m_ui->IpAddressStaticRadio->isChecked())
        SetIsIpAddressStatic(true);
}

void TMainForm::StreamTypeEditChange()
{
    const bool enabled = core::IsStreamAddressEnabled(m_ui->StreamTypeEdit->currentIndex());
    m_ui->StreamAddressLabel->setEnabled(enabled);
    m_ui->StreamIPAddrEdit->setEnabled(enabled);
}

void TMainForm::StreamConnTypeGLEditChange()
{
    const bool enabled = core::IsStreamAddressEnabled(m_ui->StreamConnTypeGLEdit->currentIndex());
    m_ui->StreamAddressGLLabel->setEnabled(enabled);
    m_ui->StreamIPAddrGLEdit->setEnabled(enabled);
}

void TMainForm::VolumeEditChange()
{
    m_ui->VolumeOverEdit->setText(m_ui->VolumeEdit->text());
}

// ---- Connect and disconnect ----

void TMainForm::ConDisconButtonClick()
{
    Ui::MainForm& ui = *m_ui;
    if (IsConnected()) {
        SetIsConnected(false);
        m_session.ClearReadList();
        ui.DiscoverButton->setEnabled(true);
        return;
    }
    // One read-out at a time: a second press, or a second Return, while one runs is ignored.
    if (m_readOutRunning)
        return;
    if (!core::IsValidIpAddress(ui.IPAddressEdit->text().toStdString())) {
        ShowMessage(this, FromUtf8(core::kMessageBadAddress));
        ui.DiscoverButton->setEnabled(true);
        return;
    }
    // Running from here on: a press while the password is still being found starts nothing.
    m_readOutRunning = true;
    m_devicePassword.EnsureKnown(this, [this](const std::optional<std::string>& password) {
        if (!password) {
            m_readOutRunning = false;
            return;
        }
        m_ui->DiscoverButton->setEnabled(false);
        StartReadOut(*password);
    });
}

// The read-out: the session's, which gives the unit's settings or why not.
void TMainForm::StartReadOut(std::string devicePassword)
{
    m_readOutRunning = true;
    ShowReadOutRunning(true);
    QTimer::singleShot(kStartDelay, this, [this, devicePassword = std::move(devicePassword)] {
        const std::string address = m_ui->IPAddressEdit->text().toStdString();
        // The field may have changed since the press: then nothing is read or handed back.
        if (!core::IsValidIpAddress(address)) {
            m_readOutRunning = false;
            ShowReadOutRunning(false);
            return;
        }
        m_session.StartRead(address, devicePassword);
    });
}

// A silent unit must not look like an idle window.
void TMainForm::ShowReadOutRunning(bool running)
{
    if (running) {
        setCursor(Qt::BusyCursor);
        m_ui->MainStatusBar->showMessage(kReadingOut);
    } else if (!m_session.CloseAfterWrite()) {
        unsetCursor();
        m_ui->MainStatusBar->clearMessage();
    }
}

void TMainForm::ReadOutEnded(const device::ReadResult& result)
{
    m_readOutRunning = false;
    ShowReadOutRunning(false);
    if (result.code == core::DeviceResult::Ok) {
        ReadDone();
        return;
    }
    // The operator has closed the message before the window handles the failure.
    TellReadFailure(result.message);
    ReadFailed(result.code);
}

bool TMainForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->IPAddressEdit && event->type() == QEvent::KeyPress)
        IPAddressEditKeyDown(static_cast<QKeyEvent*>(event)->key());
    // The key goes on to the field unchanged.
    return QMainWindow::eventFilter(watched, event);
}

void TMainForm::IPAddressEditKeyDown(int key)
{
    const bool isReturn = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (isReturn && core::IsValidIpAddress(m_ui->IPAddressEdit->text().toStdString()))
        ConDisconButtonClick();
}

void TMainForm::DiscoverButtonClick()
{
    Q_EMIT searchRequested();
}

void TMainForm::TellReadFailure(std::string_view message)
{
    ShowMessage(this, FromUtf8(message));
}

// The session holds the settings read by now.
void TMainForm::ReadDone()
{
    setCursor(Qt::WaitCursor);
    try {
        SetIsConnected(true);
    } catch (const std::exception& error) {
        // The unit's values cannot all be shown: back to the disconnected look, keeping
        // what was read.
        unsetCursor();
        SetIsConnected(false);
        m_ui->DiscoverButton->setEnabled(true);
        ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    unsetCursor();
}

void TMainForm::ReadFailed(core::DeviceResult code)
{
    m_ui->DiscoverButton->setEnabled(true);
    if (code == core::DeviceResult::AuthRefused)
        m_devicePassword.OfferAfterAuthFailure(
            this, [this](const std::optional<std::string>& password) { RetryConnect(password); });
}

// A password given after the unit refused one is tried at once, as the operator expects; the
// dialog comes again if the unit refuses that one too.
void TMainForm::RetryConnect(const std::optional<std::string>& password)
{
    if (!password || IsConnected() || m_readOutRunning || m_session.CloseAfterWrite() ||
        !core::IsValidIpAddress(m_ui->IPAddressEdit->text().toStdString()))
        return;
    m_ui->DiscoverButton->setEnabled(false);
    StartReadOut(*password);
}

// ---- Fill ----

void TMainForm::ShowSettings()
{
    SaveTstFile(m_session.ReadList());
    core::WindowFields fields = FieldsFromWidgets();
    // The fields filled before an error keep their new values: show them, then pass it on.
    std::exception_ptr fillError;
    try {
        m_session.FillFields(fields);
    } catch (const std::exception&) {
        fillError = std::current_exception();
    }
    FieldsToWidgets(fields, !fillError);
    FollowNameRules();
    if (fillError)
        std::rethrow_exception(fillError);
}

void TMainForm::ResetButtonClick()
{
    try {
        ShowSettings();
    } catch (const std::exception& error) {
        ShowError(this, QString::fromUtf8(error.what()));
    }
}

std::string TMainForm::TextOf(const QWidget* field, const QString& text) const
{
    const auto filled = m_filled.find(field);
    if (filled != m_filled.end() && filled->second.shown == text)
        return filled->second.raw;
    return text.toStdString();
}

core::WindowFields TMainForm::FieldsFromWidgets() const
{
    const Ui::MainForm& ui = *m_ui;
    const auto text = [this](const QLineEdit* edit) { return TextOf(edit, edit->text()); };
    core::WindowFields fields;
    core::TerminalFields& terminal = fields.terminal;
    terminal.sonicIp = ui.SonicIPCheckBox->isChecked();
    terminal.isIpAddressStatic = IsIpAddressStatic();
    terminal.newIPAddress = text(ui.NewIPAddressEdit);
    terminal.newMask = text(ui.NewMaskEdit);
    terminal.newGW = text(ui.NewGWEdit);
    terminal.newDNS = text(ui.NewDNSEdit);
    terminal.dhcpName = text(ui.DHCPNameEdit);
    terminal.snmpLocation = text(ui.SNMPLocEdit);
    terminal.volume = TextOf(ui.VolumeEdit, ui.VolumeEdit->text());
    terminal.streamType = ui.StreamTypeEdit->currentIndex();
    terminal.streamIPAddr = text(ui.StreamIPAddrEdit);
    core::CentralFields& central = fields.central;
    central.newIPAddressGL = text(ui.NewIPAddressGLEdit);
    central.newMaskGL = text(ui.NewMaskGLEdit);
    central.newGWGL = text(ui.NewGWGLEdit);
    central.streamConnType = ui.StreamConnTypeGLEdit->currentIndex();
    central.streamIPAddrGL = text(ui.StreamIPAddrGLEdit);
    central.streamBitrate = ui.StreamBitrateGLEdit->currentIndex();
    return fields;
}

// In the order of the fill, so that the change rules run as they would field by field. After
// a fill that stopped early the addressing choice is set only where the fill changed it: the
// radio buttons keep what they showed.
void TMainForm::FieldsToWidgets(const core::WindowFields& fields, bool complete)
{
    Ui::MainForm& ui = *m_ui;
    const core::TerminalFields& terminal = fields.terminal;
    const core::CentralFields& central = fields.central;
    ui.SonicIPCheckBox->setChecked(terminal.sonicIp);
    FillText(ui.NewIPAddressEdit, terminal.newIPAddress);
    FillText(ui.NewMaskEdit, terminal.newMask);
    FillText(ui.NewDNSEdit, terminal.newDNS);
    FillText(ui.NewGWEdit, terminal.newGW);
    if (complete || terminal.isIpAddressStatic != IsIpAddressStatic())
        SetIsIpAddressStatic(terminal.isIpAddressStatic);
    FillText(ui.NewIPAddressGLEdit, central.newIPAddressGL);
    FillText(ui.NewMaskGLEdit, central.newMaskGL);
    FillText(ui.NewGWGLEdit, central.newGWGL);
    ui.StreamConnTypeGLEdit->setCurrentIndex(central.streamConnType);
    FillText(ui.StreamIPAddrGLEdit, central.streamIPAddrGL);
    StreamConnTypeGLEditChange();
    FillText(ui.DHCPNameEdit, terminal.dhcpName);
    FillText(ui.SNMPLocEdit, terminal.snmpLocation);
    ui.StreamBitrateGLEdit->setCurrentIndex(central.streamBitrate);
    FillVolume(terminal.volume);
    ui.StreamTypeEdit->setCurrentIndex(terminal.streamType);
    FillText(ui.StreamIPAddrEdit, terminal.streamIPAddr);
    StreamTypeEditChange();
}

// A text set by the program runs the field's rule only when it differs from what it shows.
void TMainForm::FillText(QLineEdit* edit, const std::string& raw)
{
    const QString shown = FromUtf8(raw);
    m_filled[edit] = FilledText{raw, shown};
    if (edit->text() != shown)
        edit->setText(shown);
}

// The spin edit shows whole numbers within its range only; the unit's own text is kept
// for the write as long as the operator leaves the field alone.
void TMainForm::FillVolume(const std::string& raw)
{
    if (const std::optional<int> volume = core::ToInteger(raw))
        m_ui->VolumeEdit->setValue(*volume);
    m_filled[m_ui->VolumeEdit] = FilledText{raw, m_ui->VolumeEdit->text()};
}

// ---- Apply ----

void TMainForm::ApplyButtonClick()
{
    m_devicePassword.EnsureKnown(this, [this](const std::optional<std::string>& password) {
        // The window may have been disconnected while the password was being found.
        if (password && IsConnected())
            Apply(*password);
    });
}

void TMainForm::Apply(const std::string& devicePassword)
{
    if (!FieldsWritable())
        return;
    // A list that cannot be built leaves none behind.
    m_session.ClearApplyList();
    core::SettingsList applyList;
    try {
        applyList = core::BuildApplyList(m_velType, FieldsFromWidgets(), devicePassword);
    } catch (const std::exception& error) {
        ShowError(this, QString::fromUtf8(error.what()));
        return;
    }
    m_appliedFields = FieldsFromWidgets();
    m_session.StartWrite(m_ui->IPAddressEdit->text().toStdString(), std::move(applyList),
                         devicePassword);
    SetIsConnected(false);
    m_ui->DiscoverButton->setEnabled(true);
}

// A unit written with a field the window shows red, or from a read-out without the unit's
// address, could be lost from the network: nothing is written then, the operator is told why
// and finds the field focused, every edit kept.
bool TMainForm::FieldsWritable()
{
    if (const std::optional<std::string> octet =
            core::FirstMissingNetworkOctet(m_session.ReadList())) {
        ShowMessage(this, MissingNetworkOctetText(*octet));
        return false;
    }
    const std::optional<core::EditRefusal> refusal =
        core::FirstUnwritableField(m_velType, FieldsFromWidgets());
    if (!refusal)
        return true;
    auto* field = findChild<QWidget*>(QString::fromStdString(refusal->field));
    // DNS lies inside the extended options.
    if (field == m_ui->NewDNSEdit)
        m_ui->AdditSetCheckBox->setChecked(true);
    ShowMessage(this, WriteRefusalText(*refusal));
    if (field)
        field->setFocus();
    return false;
}

void TMainForm::WriteDone(const device::WriteResult& result)
{
    const bool closing = m_session.CloseAfterWrite() && m_session.WritesRunning() == 0;
    if (closing) {
        unsetCursor();
        setEnabled(true);
        m_ui->MainStatusBar->clearMessage();
    }
    if (!result.message.empty()) {
        ShowMessage(this, kNotWritten + FromUtf8(result.message));
        if (!closing)
            RestoreEditsAfterFailedWrite();
        if (!closing && result.code == core::DeviceResult::AuthRefused)
            m_devicePassword.OfferAfterAuthFailure(this);
    }
    if (closing)
        close();
}

// A write that did not reach the unit leaves the window connected with the operator's edits,
// so "Применить" can be pressed again; unless the operator has moved on meanwhile.
void TMainForm::RestoreEditsAfterFailedWrite()
{
    const bool movedOn = IsConnected() || m_readOutRunning || m_session.WritesRunning() > 0 ||
                         m_ui->IPAddressEdit->text().toStdString() != m_session.ApplyAddress();
    if (movedOn)
        return;
    try {
        SetIsConnected(true);
    } catch (const std::exception&) {
        // The read list filled the window before the write, so it fills it again.
        SetIsConnected(false);
        return;
    }
    m_ui->DiscoverButton->setEnabled(false);
    FieldsToWidgets(m_appliedFields, true);
    FollowNameRules();
}

// ---- Closing ----

// A write under way is waited for, so that the operator's apply is never lost: the window
// closes once the unit has answered (or the write's time-outs have run out). Read-outs are
// not waited for: the window's tasks stop them when it goes.
void TMainForm::closeEvent(QCloseEvent* event)
{
    if (m_session.WritesRunning() > 0) {
        event->ignore();
        if (m_session.RequestCloseAfterWrite()) {
            setEnabled(false);
            setCursor(Qt::WaitCursor);
            m_ui->MainStatusBar->showMessage(kClosingAfterWrite);
        }
        return;
    }
    QMainWindow::closeEvent(event);
    Q_EMIT Closed();
}

} // namespace vel::gui
