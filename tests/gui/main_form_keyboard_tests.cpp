// Return (or Enter) on a focused button of the main window presses it, as on Windows.
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/main_form_fixture.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

// An upper limit and not a delay: the QTRY macros poll and go on as soon as their condition holds.
constexpr int kWaitMs = 15'000;

} // namespace

class MainFormKeyboardTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A QVERIFY that fails in here makes Qt Test skip the test functions, so none of them runs in
    // the caller's own directory.
    void initTestCase() { QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path())); }

    void returnPressesTheFocusedButton_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("address");
        // Each row has a loopback address of its own, so the second unit does not have to take
        // over the endpoint of the first.
        QTest::newRow("Return") << int(Qt::Key_Return) << QStringLiteral("127.0.72.20");
        QTest::newRow("Enter") << int(Qt::Key_Enter) << QStringLiteral("127.0.72.21");
    }

    void returnPressesTheFocusedButton()
    {
        QFETCH(int, key);
        QFETCH(QString, address);
        SimulatedUnit unit({.address = address.toStdString()});
        QVERIFY(unit.Ready());
        MainFormFixture window;
        window.form->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.form.get()));
        window.form->IPAddressEdit()->setText(address);

        // Focus is set first and the row's key then goes to the button itself, so nothing but the
        // button's own key handling can cause the press.
        const auto press = [&](const char* name) {
            auto* button = window.Find<QPushButton>(name);
            button->setFocus();
            QTest::keyClick(button, static_cast<Qt::Key>(key));
        };
        press("ConDisconButton");
        QTRY_VERIFY_WITH_TIMEOUT(window.form->IsConnected(), kWaitMs);

        // A value other than the one read out is needed here; otherwise "unit1" would be found
        // below even if the reset had not happened.
        window.Find<QLineEdit>("DHCPNameEdit")->setText(QStringLiteral("edited"));
        press("ResetButton");
        QCOMPARE(window.Text("DHCPNameEdit"), QStringLiteral("unit1"));

        press("ApplyButton");
        // The post arrives through the event loop, hence the wait; after a write that succeeds the
        // window is expected to be disconnected.
        QTRY_COMPARE_WITH_TIMEOUT(unit.Posts().size(), 1, kWaitMs);
        QVERIFY(!window.form->IsConnected());
    }

private:
    QTemporaryDir m_workDir;
};

} // namespace vel::test

QTEST_MAIN(vel::test::MainFormKeyboardTests)
#include "main_form_keyboard_tests.moc"
