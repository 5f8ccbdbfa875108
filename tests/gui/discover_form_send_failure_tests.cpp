/*
 * Checks a search whose request cannot be sent: an error box gives the system's code and text, the
 * search timer is not running afterwards, and the listener stays open. A second press of the
 * refresh button must fail the same way on that same listener. The environment has to offer no
 * route, since the expected text is built from ENETUNREACH.
 */
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <cerrno>
#include <chrono>
#include <memory>
#include <system_error>

#include "discovery/udp_listener.h"
#include "gui/discover_form.h"
#include "gui/main_form.h"
#include "gui/main_form_fixture.h"
#include "gui/message_boxes.h"
#include "support/netns_guard.h"

using vel::gui::TDiscoverForm;
using vel::gui::TMainForm;

// Runs where no request can leave: no address but loopback's and no route.
class DiscoverFormSendFailureTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void failedSendShowsErrorAndKeepsListener();
};

void DiscoverFormSendFailureTests::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip the test functions, so no search is tried on an
    // unsuitable network.
    if (const std::string refusal = vel::test::ForeignInterfaceRefusal(); !refusal.empty()) {
        QFAIL(refusal.c_str());
    }
}

void DiscoverFormSendFailureTests::failedSendShowsErrorAndKeepsListener()
{
    vel::test::MainFormFixture fixture(std::nullopt);
    vel::gui::TMainForm& main = *fixture.form;
    vel::gui::TDiscoverForm discover(main);
    vel::test::LinkAsTheApplication(main, discover);
    auto* timer = discover.findChild<QTimer*>(QStringLiteral("Timer1"));
    auto* refresh = discover.findChild<QPushButton*>(QStringLiteral("DiscoButton"));
    const vel::gui::MessageBoxRecorder& boxes = fixture.messages;

    // The text comes from the same system call table as the running system's, so the comparison
    // does not depend on its wording.
    const QString expected =
        QStringLiteral("Ошибка при отправке запроса поиска: %1 %2")
            .arg(ENETUNREACH)
            .arg(QString::fromStdString(std::system_category().message(ENETUNREACH)));
    discover.ShowAndSearch();
    QCOMPARE(boxes.Shown().size(), 1);
    QCOMPARE(boxes.Shown().front().kind, vel::gui::MessageKind::Error);
    QCOMPARE(boxes.Shown().front().text, expected);
    QVERIFY(!timer->isActive());
    const auto* listener = discover.DiscoveryThread();
    QVERIFY(listener != nullptr);
    QVERIFY(!listener->BindFailed());

    // The listener stays without an end in sight; the next press reuses it.
    QTest::qWait(2500);
    // The wait of 2500 ms is longer than a normal 2000 ms search, so a listener tied to the timer
    // would be gone by now.
    QCOMPARE(discover.DiscoveryThread(), listener);
    QTest::mouseClick(refresh, Qt::LeftButton);
    QCOMPARE(boxes.Texts(), QStringList({expected, expected}));
    QCOMPARE(discover.DiscoveryThread(), listener);
    QVERIFY(!timer->isActive());
    // Qt sets this attribute while a widget has a cursor of its own; cleared, it shows that no
    // busy cursor was left behind.
    QVERIFY(!discover.findChild<QTreeWidget*>(QStringLiteral("DevicesListView"))
                 ->viewport()
                 ->testAttribute(Qt::WA_SetCursor));
}

QTEST_MAIN(DiscoverFormSendFailureTests)
#include "discover_form_send_failure_tests.moc"
