// The windows as the application links them (app::Configurator): the discovery window knows
// no main window and is made at its first need; the unit chosen in it reaches the main window
// only through the application's links; the main window takes a unit from any window, leaving
// the unit it was connected to. The ways to the site window: "Объект..." (Ctrl+O) in the main
// window, "Все в таблицу объекта" in the discovery list. No search runs: rows come through
// AddDevice, as the listener hands them over. Units serve on 127.0.74.x.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "app/configurator.h"
#include "core/discovery_answer.h"
#include "gui/discover_form.h"
#include "gui/main_form.h"
#include "gui/main_form_fixture.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

using Units = std::vector<core::TCEVELDevice>;

constexpr int kReadOutWaitMs = 15'000;

QString Address(int host)
{
    return QStringLiteral("127.0.74.%1").arg(host);
}

// Each unit of the suite gets an address of its own.
QString NextAddress()
{
    static int host = 10;
    return Address(host++);
}

// The record the listener makes of a unit's answer.
core::TCEVELDevice Answer(std::uint8_t macLast, const QString& address, const std::string& name)
{
    core::DiscoveryAnswer answer;
    answer.mac = {0x00, 0x1A, 0x2B, 0x00, 0x00, macLast};
    const QStringList octets = address.split(QLatin1Char('.'));
    for (std::size_t i = 0; i < answer.ip.size(); ++i)
        answer.ip[i] = static_cast<std::uint8_t>(octets.value(static_cast<int>(i)).toUInt());
    answer.typeCode = 6;
    answer.version = 0x016A;
    answer.name = name;
    const std::string datagram = core::EncodeDiscoveryAnswer(answer);
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(datagram.data()), datagram.size());
    return core::ParseDiscoveryAnswer(bytes).value();
}

QTreeWidget* ListOf(const gui::TDiscoverForm& discover)
{
    return discover.findChild<QTreeWidget*>(QStringLiteral("DevicesListView"));
}

void DoubleClickRow(QTreeWidget* list, int row)
{
    const QPoint centre = list->visualItemRect(list->topLevelItem(row)).center();
    // A real double click: press, release, then the second press that Qt reports as double.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// Right-clicks `target` at `where` and picks `choice` in the menu that comes up, as the
// operator does. Gives the texts of the menu's items; empty when no menu came up.
QStringList ChooseFromContextMenu(QWidget* target, QPoint where, const QString& choice)
{
    QStringList shown;
    QTimer pick;
    pick.setSingleShot(true);
    QObject::connect(&pick, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
            return;
        for (QAction* action : menu->actions()) {
            shown.append(action->text());
            if (action->text() == choice)
                menu->setActiveAction(action);
        }
        QTest::keyClick(menu, menu->activeAction() ? Qt::Key_Return : Qt::Key_Escape);
    });
    // Should the pick miss the menu, the menu still goes, so the test never hangs in it.
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, [] {
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
    });
    pick.start(50);
    giveUp.start(5000);
    QContextMenuEvent event(QContextMenuEvent::Mouse, where, target->mapToGlobal(where));
    QApplication::sendEvent(target, &event);
    return shown;
}

} // namespace

class WindowLinkTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path())); }

    // The discovery window chooses; the main window hears of it only through the application.
    void unlinkedChoiceLeavesTheMainWindowAlone()
    {
        MainFormFixture window;
        window.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        gui::TDiscoverForm discover(*window.form);
        QSignalSpy chosen(&discover, &gui::TDiscoverForm::unitChosen);
        QSignalSpy searchAsked(window.form.get(), &gui::TMainForm::searchRequested);
        discover.show();
        discover.AddDevice(Answer(0x01, Address(201), "a"));
        discover.AddDevice(Answer(0x02, Address(202), "b"));

        DoubleClickRow(ListOf(discover), 1);
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.constFirst().constFirst().toString(), Address(202));
        QVERIFY(!discover.isVisible());
        QCOMPARE(window.form->IPAddressEdit()->text(), QString());

        // "Поиск блока" asks; with nothing linked, no window comes and nothing is searched.
        QTest::mouseClick(window.Find<QPushButton>("DiscoverButton"), Qt::LeftButton);
        QCOMPARE(searchAsked.size(), 1);
        QVERIFY(!discover.isVisible());
        QCOMPARE(discover.DiscoveryThread(), nullptr);
    }

    // Through the application's links a double click puts the unit in the main window, which
    // connects to it with the operator's Return.
    void choiceReachesTheMainWindowThroughTheApplication()
    {
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString(), .settings = {"S98=linked1"}});
        QVERIFY2(unit.Ready(), unit.Output().c_str());
        MemoryPasswordStore store{std::string(kUnitPassword)};
        gui::MessageBoxRecorder messages;
        app::Configurator application(store);
        gui::TMainForm& form = application.MainForm();
        QVERIFY(form.findChild<gui::TDiscoverForm*>() == nullptr);
        application.Show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));

        gui::TDiscoverForm& discover = application.DiscoverForm();
        QCOMPARE(&application.DiscoverForm(), &discover);
        QCOMPARE(form.findChildren<gui::TDiscoverForm*>().size(), 1);
        discover.show();
        discover.AddDevice(Answer(0x01, Address(203), "other"));
        discover.AddDevice(Answer(0x02, address, "linked1"));
        DoubleClickRow(ListOf(discover), 1);

        QVERIFY(!discover.isVisible());
        QCOMPARE(form.IPAddressEdit()->text(), address);
        QVERIFY(!form.IsConnected());
        QTRY_COMPARE(QApplication::focusWidget(), form.IPAddressEdit());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(form.IsConnected(), kReadOutWaitMs);
        QCOMPARE(form.ReadList().Value("S98"), std::string("linked1"));
        QCOMPARE(form.findChild<QLineEdit*>(QStringLiteral("DHCPNameEdit"))->text(),
                 QStringLiteral("linked1"));
        QCOMPARE(messages.Texts(), QStringList());
    }

    // Another window hands over a unit while the main window is connected to another one:
    // the main window leaves that unit (whether or not its fields let "Отключиться" be
    // pressed), comes up with the new address focused, and Return connects to the new unit.
    void connectToUnitSwitchesUnits_data()
    {
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<bool>("buttonEnabled");
        QTest::newRow("connect button enabled") << QStringLiteral("edited1") << true;
        // A name the field rules reject disables the button.
        QTest::newRow("connect button disabled") << QStringLiteral("имя") << false;
    }

    void connectToUnitSwitchesUnits()
    {
        QFETCH(QString, unitName);
        QFETCH(bool, buttonEnabled);
        const QString first = NextAddress();
        const QString second = NextAddress();
        SimulatedUnit firstUnit({.address = first.toStdString(), .settings = {"S98=first1"}});
        SimulatedUnit secondUnit({.address = second.toStdString(), .settings = {"S98=second2"}});
        QVERIFY2(firstUnit.Ready(), firstUnit.Output().c_str());
        QVERIFY2(secondUnit.Ready(), secondUnit.Output().c_str());
        MainFormFixture window;
        gui::TMainForm& form = *window.form;
        form.show();
        QVERIFY(window.Connect(first));
        auto* name = window.Find<QLineEdit>("DHCPNameEdit");
        name->setText(unitName);
        QCOMPARE(form.ConDisconButton()->isEnabled(), buttonEnabled);
        // The window that hands the unit over is the active one.
        QWidget other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));

        form.ConnectToUnit(second);
        QVERIFY(!form.IsConnected());
        QVERIFY(form.ReadList().Empty());
        QCOMPARE(form.ConDisconButton()->text(), QStringLiteral("Подключиться"));
        QVERIFY(form.ConDisconButton()->isEnabled());
        QCOMPARE(form.IPAddressEdit()->text(), second);
        QVERIFY(form.IPAddressEdit()->isEnabled());
        QTRY_COMPARE(QApplication::activeWindow(), &form);
        QTRY_COMPARE(QApplication::focusWidget(), form.IPAddressEdit());

        QTest::keyClick(form.IPAddressEdit(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(form.IsConnected(), kReadOutWaitMs);
        QCOMPARE(form.ReadList().Value("S98"), std::string("second2"));
        QCOMPARE(name->text(), QStringLiteral("second2"));
        QCOMPARE(window.messages.Texts(), QStringList());
    }

    // "Объект..." sits in the window's context menu and answers Ctrl+O wherever the focus is
    // in the window, connected or not.
    void siteWindowFromContextMenuAndShortcut()
    {
        const QString address = NextAddress();
        SimulatedUnit unit({.address = address.toStdString()});
        QVERIFY2(unit.Ready(), unit.Output().c_str());
        MainFormFixture window;
        gui::TMainForm& form = *window.form;
        QSignalSpy asked(&form, &gui::TMainForm::siteWindowRequested);
        QCOMPARE(form.contextMenuPolicy(), Qt::ActionsContextMenu);
        auto* action = form.findChild<QAction*>(QStringLiteral("SiteWindowAction"));
        QVERIFY(action != nullptr);
        QCOMPARE(action->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        form.show();
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));

        const QStringList menu =
            ChooseFromContextMenu(&form, QPoint(10, 10), QStringLiteral("Объект..."));
        QCOMPARE(menu, (QStringList{QStringLiteral("Пароль устройства..."),
                                    QStringLiteral("Объект..."), QStringLiteral("О программе")}));
        QCOMPARE(asked.size(), 1);
        QCOMPARE(window.messages.Texts(), QStringList());

        // Disconnected, then connected: each control the operator may be in.
        const QList<QList<const char*>> focusedByState = {
            {"IPAddressEdit", "DiscoverButton"},
            {"ConDisconButton", "NewIPAddressEdit", "DHCPNameEdit", "VolumeEdit", "StreamTypeEdit",
             "IpAddressStaticRadio", "AdditSetCheckBox", "ApplyButton"},
        };
        form.IPAddressEdit()->setText(address);
        for (const QList<const char*>& focused : focusedByState) {
            if (&focused != &focusedByState.constFirst())
                QVERIFY(window.Connect(address));
            for (const char* name : focused) {
                auto* control = window.Find<QWidget>(name);
                QVERIFY2(control != nullptr && control->isEnabled(), name);
                control->setFocus(Qt::OtherFocusReason);
                QTRY_VERIFY2(control->hasFocus(), name);
                const qsizetype before = asked.size();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
                QVERIFY2(asked.size() == before + 1, name);
            }
        }
        QCOMPARE(window.messages.Texts(), QStringList());
        QVERIFY(form.IsConnected());
    }

    // "Все в таблицу объекта" in the list's context menu hands over every listed unit, in the
    // list's order and as each answered (the name's bytes as received), also through a queued
    // connection. The window's buttons stay the two it has.
    void allListedUnitsGoToTheSiteTable()
    {
        MainFormFixture window;
        window.form->show();
        gui::TDiscoverForm discover(*window.form);
        discover.show();
        QVERIFY(QTest::qWaitForWindowExposed(&discover));
        QSignalSpy asked(&discover, &gui::TDiscoverForm::siteTableRequested);
        Units queued;
        QObject::connect(
            &discover, &gui::TDiscoverForm::siteTableRequested, &discover,
            [&queued](const Units& units) { queued = units; }, Qt::QueuedConnection);
        QTreeWidget* list = ListOf(discover);
        const QString choice = QStringLiteral("Все в таблицу объекта");
        const auto chooseOnList = [&] {
            return ChooseFromContextMenu(list->viewport(), QPoint(20, 20), choice);
        };

        QCOMPARE(chooseOnList(), QStringList{choice});
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked.constFirst().constFirst().value<Units>().empty());

        const Units units = {
            Answer(0x0A, Address(210), "first"),
            Answer(0x0C, Address(211), "shared-c"),
            Answer(0x0B, Address(211), "shared-b"),
            Answer(0x01, Address(209), std::string("\xff\xfe raw", 6)),
        };
        for (const core::TCEVELDevice& unit : units)
            discover.AddDevice(unit);
        // A repeated answer is listed once.
        discover.AddDevice(units[1]);
        QCOMPARE(list->topLevelItemCount(), 4);
        QCOMPARE(discover.ListedUnits(), units);

        QCOMPARE(chooseOnList(), QStringList{choice});
        QCOMPARE(asked.size(), 2);
        QCOMPARE(asked.constLast().constFirst().value<Units>(), units);
        QTRY_COMPARE(queued, units);
        QVERIFY(discover.isVisible());

        QStringList buttons;
        for (const QPushButton* button : discover.findChildren<QPushButton*>())
            buttons.append(button->objectName());
        buttons.sort();
        QCOMPARE(buttons,
                 (QStringList{QStringLiteral("CloseButton"), QStringLiteral("DiscoButton")}));
    }

private:
    QTemporaryDir m_workDir;
};

} // namespace vel::test

QTEST_MAIN(vel::test::WindowLinkTests)
#include "window_link_tests.moc"
