/*
 * Drives one main window in a test process and turns what it shows into plain strings that tests
 * can compare. The fixture builds the form over a password setting backed by an in-memory store,
 * then types an address, clicks the connect button and runs the event loop until the outcome
 * shows. Connect and ConnectFails both change that one form, so a later call starts from the state
 * the earlier one left.
 */
#include "gui/main_form_fixture.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>

namespace vel::test {

// Converts to UTF-8 and keeps order and duplicates; an empty list gives an empty vector.
std::vector<std::string> StdStrings(const QStringList& texts)
{
    std::vector<std::string> strings;
    for (const QString& text : texts)
        strings.push_back(text.toStdString());
    return strings;
}
namespace {

// A read-out that gets no connection tries two ports, each within a few seconds.
constexpr int kReadOutWaitMs = 15'000;

} // namespace

QString ColourOf(const QWidget* field)
{
    // The colours are set for every state; a disabled field would show the default one
    // of its disabled state otherwise.
    const QColor base = field->palette().color(QPalette::Active, QPalette::Base);
    if (base == QColor(204, 255, 204))
        return QStringLiteral("valid");
    if (base == QColor(255, 204, 204))
        return QStringLiteral("invalid");
    // The default colour is taken from a fresh line edit, so it follows the current style and
    // palette. Another colour comes back as its hex name, such as "#ffff00" for pure yellow, which
    // makes a failed comparison readable.
    const QLineEdit uncoloured;
    return base == uncoloured.palette().color(QPalette::Active, QPalette::Base)
               ? QStringLiteral("default")
               : base.name();
}

void LinkAsTheApplication(vel::gui::TMainForm& main, vel::gui::TDiscoverForm& discover)
{
    // Each call adds both connections again, so linking the same pair twice would deliver every
    // signal twice.
    QObject::connect(&main, &vel::gui::TMainForm::searchRequested, &discover,
                     &vel::gui::TDiscoverForm::ShowAndSearch);
    QObject::connect(&discover, &vel::gui::TDiscoverForm::unitChosen, &main,
                     &vel::gui::TMainForm::ConnectToUnit);
}

void MemoryPasswordStore::Load(QObject*,
                               std::function<void(const vel::credentials::LoadResult&)> done)
{
    // The callback runs before Load returns, and the context object is not used. An empty stored
    // password still counts as Ok; only an absent one gives NotFound.
    if (!m_stored)
        done({vel::credentials::StoreStatus::NotFound, {}});
    else
        done({vel::credentials::StoreStatus::Ok, *m_stored});
}

void MemoryPasswordStore::Save(const std::string& password, QObject*,
                               std::function<void(vel::credentials::StoreStatus)> done)
{
    // Stored before the callback, so a Load made from inside it already sees the new password.
    m_stored = password;
    done(vel::credentials::StoreStatus::Ok);
}

// Members are built in declaration order, not in the order listed here. The form comes last and so
// is destroyed first, while the setting and store it was built over still exist.
MainFormFixture::MainFormFixture(std::optional<std::string> storedPassword)
    : store(std::move(storedPassword)), devicePassword(store),
      form(std::make_unique<vel::gui::TMainForm>(devicePassword))
{
}

QString MainFormFixture::StatusPanel(int index) const
{
    // An index other than 0 reads the second panel.
    return Find<QLabel>(index == 0 ? "StatusPanel0" : "StatusPanel1")->text();
}

QString MainFormFixture::StatusMessage() const
{
    return Find<QStatusBar>("MainStatusBar")->currentMessage();
}

QString MainFormFixture::Probe(const QString& key) const
{
    const QString name = key.section(QLatin1Char('.'), 0, 0);
    // Empty when the key has no dot, which leads to the value checks below.
    const QString aspect = key.section(QLatin1Char('.'), 1);
    const auto* control = form->findChild<QWidget*>(name);
    // Returned as text so that a table comparison shows the missing name.
    if (control == nullptr)
        return QStringLiteral("no control ") + name;
    // Tested before the widget's type, so these aspects work for controls of every kind.
    if (aspect == QStringLiteral("enabled"))
        return control->isEnabled() ? QStringLiteral("1") : QStringLiteral("0");
    if (aspect == QStringLiteral("colour"))
        return ColourOf(control);
    if (const auto* edit = qobject_cast<const QLineEdit*>(control))
        return edit->text();
    if (const auto* list = qobject_cast<const QComboBox*>(control))
        return QString::number(list->currentIndex());
    if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(control))
        return spin->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QStringLiteral("no probe for ") + key;
}

bool MainFormFixture::Connect(const QString& address)
{
    form->IPAddressEdit()->setText(address);
    QTest::mouseClick(form->ConDisconButton(), Qt::LeftButton);
    // Returns as soon as the form is connected, or false once the wait runs out.
    return QTest::qWaitFor([this] { return form->IsConnected(); }, kReadOutWaitMs);
}

bool MainFormFixture::ConnectFails(const QString& address)
{
    form->IPAddressEdit()->setText(address);
    // Counted before the click, so earlier boxes don't satisfy the wait: with 2 already shown, it
    // needs a third.
    const qsizetype shown = messages.Shown().size();
    QTest::mouseClick(form->ConDisconButton(), Qt::LeftButton);
    auto* discover = Find<QPushButton>("DiscoverButton");
    return QTest::qWaitFor([&] { return messages.Shown().size() > shown && discover->isEnabled(); },
                           kReadOutWaitMs);
}

} // namespace vel::test
