/*
 * Drives the discovery window against simulated units in a network lab and follows whole searches,
 * from the request through the listed rows to the stopped timer and listener. The lab's data is
 * read once; each test then gets a new main window and discovery window, taken down again in
 * reverse order. Tests that expect an answer start their units and wait for them to be ready
 * before searching, because a unit that is still starting would miss the request. Most waits end
 * on SearchEnded, and a second socket on the same port counts traffic that the window does not
 * show.
 */
#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QUdpSocket>

#include <chrono>
#include <memory>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "core/discovery_answer.h"
#include "discovery/udp_listener.h"
#include "gui/discover_form.h"
#include "gui/main_form.h"
#include "gui/main_form_fixture.h"
#include "gui/message_boxes.h"
#include "gui/window_placement.h"
#include "support/lab_support.h"
#include "support/netns_guard.h"
#include "support/simulated_unit.h"

using vel::gui::TDiscoverForm;
using vel::gui::TMainForm;
using vel::test::LabEnv;
using vel::test::SimulatedUnit;

namespace {

constexpr int kReadyMs = 10000;
// A search lasts 2000 ms; its end also waits 100 ms and for the listener to stop.
constexpr int kSearchEndMs = 5000;
// Fixed MACs let a test give the same one to two units, or tell two units at one address apart.
const QString kMacA = QStringLiteral("00:1A:2B:00:00:0A");
const QString kMacB = QStringLiteral("00:1A:2B:00:00:0B");

// Counts the discovery datagrams on port 30718 beside the window's listener: requests and
// answers arrive by broadcast, so every socket on the port sees them.
class DatagramProbe {
public:
    bool Open()
    {
        // The lambda holds this without a context object. That works because the socket is a
        // member: the connection ends with the probe.
        QObject::connect(&m_socket, &QUdpSocket::readyRead, [this] { Read(); });
        // Both flags are needed for two sockets on one port: without them the probe and the
        // window's listener could not be bound together. The result must be checked, as a probe
        // that is not bound counts nothing.
        return m_socket.bind(QHostAddress::AnyIPv4, vel::core::kDiscoveryPort,
                             QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint);
    }
    // The counts rise only while events are served, so a value read straight after a click does
    // not yet include what that click caused.
    int requests = 0;
    int answers = 0;

private:
    void Read()
    {
        // Reads until nothing is pending, since Qt may not signal the next datagram while an
        // earlier one is unread.
        while (m_socket.hasPendingDatagrams()) {
            const QByteArray data = m_socket.receiveDatagram().data();
            const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>(data.constData()),
                                         static_cast<std::size_t>(data.size()));
            // The conditional yields one of the two counters itself, so the increment applies to
            // that counter. Whatever is not a request counts as an answer, malformed datagrams
            // included.
            ++(vel::core::IsDiscoveryRequest(bytes) ? requests : answers);
        }
    }
    QUdpSocket m_socket;
};

} // namespace

class DiscoverFormTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void layoutAndStartState();
    void creationStartsNoSearch();
    void searchButtonShowsWindowAndSearches();
    void oneRowPerAddressPair();
    void typeAndName_data();
    void typeAndName();
    void refreshWhileSearchingKeepsPeriodAndThread();
    void refreshWhileEndingWaitsForTheEnd();
    void doubleClickPicksAddress();
    void doubleClickWhileConnectedDisconnectsFirst_data();
    void doubleClickWhileConnectedDisconnectsFirst();
    void hiddenWindowKeepsListing();
    void searchWithoutAnswersSaysWhy();
    void listenerBindFailureEndsQuietly();
    void destroyingMidSearchReturnsPromptly();

private:
    QString UnitNs(int unit) const
    {
        // Tests number units from 1 and the lab's lists start at 0, so unit 1 is element 0. A
        // number outside the lab makes at() throw.
        return QString::fromStdString(m_lab.unitNamespaces.at(static_cast<std::size_t>(unit - 1)));
    }
    QString UnitIp(int unit) const
    {
        return QString::fromStdString(m_lab.unitAddresses.at(static_cast<std::size_t>(unit - 1)));
    }
    SimulatedUnit& StartUnit(int unit, const QStringList& args,
                             const std::optional<QByteArray>& name = std::nullopt);
    QTreeWidget* List() const
    {
        return m_discover->findChild<QTreeWidget*>(QStringLiteral("DevicesListView"));
    }
    QTimer* Timer1() const { return m_discover->findChild<QTimer*>(QStringLiteral("Timer1")); }
    QPushButton* DiscoButton() const
    {
        return m_discover->findChild<QPushButton*>(QStringLiteral("DiscoButton"));
    }
    QPushButton* DiscoverButton() const
    {
        return m_main->findChild<QPushButton*>(QStringLiteral("DiscoverButton"));
    }
    QList<QStringList> Rows() const;
    // Both conditions are needed: the timer stops first, and the listener may still be finishing
    // for a while after that.
    bool SearchEnded() const
    {
        return !Timer1()->isActive() && m_discover->DiscoveryThread() == nullptr;
    }
    void DoubleClickRow(int row);

    LabEnv m_lab;
    QString m_sharedIp;
    std::unique_ptr<vel::test::MainFormFixture> m_fixture;
    // Points into the fixture, which owns the window, and is valid from init until cleanup.
    vel::gui::TMainForm* m_main = nullptr;
    std::unique_ptr<vel::gui::TDiscoverForm> m_discover;
    // Held by pointer so that the references StartUnit returns stay valid when the vector grows.
    std::vector<std::unique_ptr<SimulatedUnit>> m_units;
};

void DiscoverFormTests::initTestCase()
{
    // A non-empty text is the reason the tests must not run here. Failing at this point makes Qt
    // Test skip the test functions, so no search goes out.
    if (const std::string refusal = vel::test::ForeignInterfaceRefusal(); !refusal.empty()) {
        QFAIL(refusal.c_str());
    }
    const auto lab = vel::test::LoadLabEnv("VEL_LAB_ENV");
    QVERIFY2(lab.has_value(), "VEL_LAB_ENV names the state file of a lab");
    m_lab = *lab;
    // The tests use units 1 to 3; with a smaller lab, UnitIp(3) would throw in the middle of a
    // test.
    QVERIFY2(m_lab.unitAddresses.size() >= 3, "the lab needs three units");
    m_sharedIp = qEnvironmentVariable("VEL_LAB_SHARED_IP");
    QVERIFY2(!m_sharedIp.isEmpty(), "VEL_LAB_SHARED_IP names the address units 2 and 3 share");
}

void DiscoverFormTests::init()
{
    m_fixture = std::make_unique<vel::test::MainFormFixture>();
    m_main = m_fixture->form.get();
    m_discover = std::make_unique<vel::gui::TDiscoverForm>(*m_main);
    // Joins the two windows. A test that replaces the discovery window and needs this link has to
    // call it again, as destroyingMidSearchReturnsPromptly does.
    vel::test::LinkAsTheApplication(*m_main, *m_discover);
    m_main->show();
}

void DiscoverFormTests::cleanup()
{
    // The units stop first, then the discovery window goes, and the fixture with the main window
    // it was built on goes last. Changing the last two would leave the discovery window with a
    // dead reference.
    m_units.clear();
    m_discover.reset();
    m_main = nullptr;
    m_fixture.reset();
}

// Starts a simulated unit in the namespace of the given lab unit and keeps it running until
// cleanup. The caller must check Ready() before relying on an answer; START_UNIT does both.
SimulatedUnit& DiscoverFormTests::StartUnit(int unit, const QStringList& args,
                                            const std::optional<QByteArray>& name)
{
    std::vector<std::string> velsimArgs{"--discovery", "bcast"};
    for (const QString& arg : args)
        velsimArgs.push_back(arg.toStdString());
    // Without this argument no name option is added here, so a test may also pass --name as
    // ordinary text among args.
    if (name) {
        // Passed on as bytes, also when they are not valid UTF-8.
        velsimArgs.insert(velsimArgs.end(), {"--name", name->toStdString()});
    }
    m_units.push_back(
        std::make_unique<SimulatedUnit>(SimulatedUnit::Options{.kind = "",
                                                               .password = vel::test::kUnitPassword,
                                                               .args = velsimArgs,
                                                               .netns = UnitNs(unit).toStdString(),
                                                               .postLog = false},
                                        std::chrono::milliseconds(kReadyMs)));
    return *m_units.back();
}

// Copies the list as text, one entry per column in the order address, MAC, type, version, name, so
// that a whole list can be compared in one step.
QList<QStringList> DiscoverFormTests::Rows() const
{
    QList<QStringList> rows;
    for (int row = 0; row < List()->topLevelItemCount(); ++row) {
        QStringList texts;
        for (int column = 0; column < List()->columnCount(); ++column) {
            texts << List()->topLevelItem(row)->text(column);
        }
        rows << texts;
    }
    return rows;
}

void DiscoverFormTests::DoubleClickRow(int row)
{
    QTreeWidget* list = List();
    // The rectangle is in viewport coordinates, so the mouse events below go to the viewport and
    // not to the tree widget. The row must exist, as topLevelItem gives null otherwise.
    const QPoint centre = list->visualItemRect(list->topLevelItem(row)).center();
    // A real double click: press, release, then the second press that Qt reports as double.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, centre);
}

// A macro, because QVERIFY2 returns from the function it stands in: in a helper function it would
// leave just the helper, and the test would go on without its unit. The variable arguments put
// braced lists back together, which the preprocessor splits at their commas.
#define START_UNIT(unit, ...)                                                                      \
    do {                                                                                           \
        const SimulatedUnit& started_ = StartUnit(unit, __VA_ARGS__);                              \
        QVERIFY2(started_.Ready(), ("velsim not ready: " + started_.Output()).c_str());            \
    } while (false)

void DiscoverFormTests::layoutAndStartState()
{
    QVERIFY(!m_discover->isVisible());
    QCOMPARE(m_discover->windowTitle(), QStringLiteral("Устройства ВЕЛ 500"));
    QCOMPARE(m_discover->size(), QSize(609, 238));
    // Minimum and maximum both equal the size, so the window cannot be resized.
    QCOMPARE(m_discover->minimumSize(), QSize(609, 238));
    QCOMPARE(m_discover->maximumSize(), QSize(609, 238));
    // The design position is (420, 246), but the screen may be too small for it, so the expected
    // value goes through the same placement function with room for the frame.
    QCOMPARE(m_discover->pos(),
             vel::gui::PlaceOnScreen(QPoint(420, 246),
                                     m_discover->size().grownBy(vel::gui::kFrameAllowance),
                                     m_discover->screen()->availableGeometry()));
    const Qt::WindowFlags flags = m_discover->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));

    const struct {
        const char* name;
        QRect geometry;
        const char* text;
    } controls[] = {
        {"DevicesListView", QRect(8, 8, 593, 190), ""},
        {"DiscoButton", QRect(8, 205, 155, 25), "Обновить"},
        {"CloseButton", QRect(448, 205, 155, 25), "Закрыть"},
    };
    for (const auto& control : controls) {
        const auto* widget = m_discover->findChild<QWidget*>(QString::fromLatin1(control.name));
        QVERIFY2(widget != nullptr, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
        // The cast gives null for the list, so its empty text in the table is not compared with
        // anything.
        if (const auto* button = qobject_cast<const QPushButton*>(widget)) {
            QCOMPARE(button->text(), QString::fromUtf8(control.text));
        }
    }
    // Tab goes from stop to stop; the list's own parts take no focus.
    const auto nextTabStop = [](QWidget* widget) {
        // The focus chain is a ring. The walk skips widgets that Tab does not stop at and ends at
        // the starting widget if there is no other stop.
        QWidget* next = widget->nextInFocusChain();
        while (next != widget && (next->focusPolicy() & Qt::TabFocus) == 0) {
            next = next->nextInFocusChain();
        }
        return next;
    };
    auto* closeButton = m_discover->findChild<QWidget*>(QStringLiteral("CloseButton"));
    QCOMPARE(nextTabStop(List()), DiscoButton());
    QCOMPARE(nextTabStop(DiscoButton()), closeButton);
    // This third step closes the circle: list, refresh, close and back to the list.
    QCOMPARE(nextTabStop(closeButton), List());

    QTreeWidget* list = List();
    const QStringList captions{QStringLiteral("IP-адрес"), QStringLiteral("MAC-адрес"),
                               QStringLiteral("Тип"), QStringLiteral("Версия"),
                               QStringLiteral("Имя")};
    // Together 550 pixels, which fits the list's width of 593 and leaves 43 for its frame and a
    // scroll bar.
    const int widths[] = {100, 120, 120, 70, 140};
    QCOMPARE(list->columnCount(), 5);
    for (int column = 0; column < 5; ++column) {
        QCOMPARE(list->headerItem()->text(column), captions.at(column));
        QCOMPARE(list->header()->sectionSize(column), widths[column]);
    }
    QCOMPARE(list->selectionMode(), QAbstractItemView::SingleSelection);
    QCOMPARE(list->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(list->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!list->isSortingEnabled());
    QVERIFY(!list->rootIsDecorated());
    QCOMPARE(list->topLevelItemCount(), 0);

    // Other tests count on this length: their time limits and the moment of a second press are
    // worked out from 2000 ms.
    QCOMPARE(Timer1()->interval(), 2000);
    QVERIFY(!Timer1()->isActive());
    QCOMPARE(m_discover->DiscoveryThread(), nullptr);
}

void DiscoverFormTests::creationStartsNoSearch()
{
    // A unit is ready to answer, so a search started by mistake would show up as a row as well as
    // a request.
    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1)});
    DatagramProbe probe;
    QVERIFY(probe.Open());
    // The window from init was created before the probe was listening. A new one is made so that a
    // request sent by the constructor would be counted.
    m_discover.reset();
    m_discover = std::make_unique<vel::gui::TDiscoverForm>(*m_main);
    m_discover->show();
    QTest::qWait(500);
    QCOMPARE(probe.requests, 0);
    QCOMPARE(List()->topLevelItemCount(), 0);
    QCOMPARE(m_discover->DiscoveryThread(), nullptr);
    QVERIFY(!Timer1()->isActive());
}

void DiscoverFormTests::searchButtonShowsWindowAndSearches()
{
    START_UNIT(1,
               {QStringLiteral("--address"), UnitIp(1), QStringLiteral("--mac"), kMacA,
                QStringLiteral("--type-code"), QStringLiteral("240"), QStringLiteral("--version"),
                QStringLiteral("016A"), QStringLiteral("--name"), QStringLiteral("Unit1")});
    DatagramProbe probe;
    QVERIFY(probe.Open());

    QTest::mouseClick(DiscoverButton(), Qt::LeftButton);
    // The click handler has finished when mouseClick returns, so window, timer, listener and
    // cursor are checked without waiting.
    QVERIFY(m_discover->isVisible());
    QVERIFY(Timer1()->isActive());
    QVERIFY(m_discover->DiscoveryThread() != nullptr);
    QCOMPARE(List()->viewport()->cursor().shape(), Qt::BusyCursor);

    // Type code 240 is shown as a model name, and version 016A as 01.6A, with a point after the
    // second digit.
    const QStringList expected{UnitIp(1), kMacA, QStringLiteral("ВЕЛ-500 ТН/Ф"),
                               QStringLiteral("01.6A"), QStringLiteral("Unit1")};
    // The limit of 1000 ms is half a search, so the row has to appear when the answer arrives and
    // not when the search ends.
    QTRY_COMPARE_WITH_TIMEOUT(Rows(), QList<QStringList>{expected}, 1000);
    // The request went out through more than one local address and the unit answered each.
    QTRY_VERIFY_WITH_TIMEOUT(probe.requests >= 2 && probe.answers >= 2, 1000);
    // At least two answers of the same unit have arrived by now, and they must still make a single
    // row.
    QCOMPARE(Rows(), QList<QStringList>{expected});

    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
    // The busy cursor goes with the end of the search, while the rows stay.
    QVERIFY(!List()->viewport()->testAttribute(Qt::WA_SetCursor));
    QCOMPARE(Rows(), QList<QStringList>{expected});
}

void DiscoverFormTests::oneRowPerAddressPair()
{
    // Unit 1 and unit 2 share a MAC; units 2 and 3 share an address.
    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1), QStringLiteral("--mac"), kMacA,
                   QStringLiteral("--name"), QStringLiteral("one")});
    START_UNIT(2, {QStringLiteral("--address"), m_sharedIp, QStringLiteral("--mac"), kMacA,
                   QStringLiteral("--name"), QStringLiteral("two")});
    START_UNIT(3, {QStringLiteral("--address"), m_sharedIp, QStringLiteral("--mac"), kMacB,
                   QStringLiteral("--name"), QStringLiteral("three")});

    m_discover->ShowAndSearch();
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
    QSet<QStringList> listed;
    for (const QStringList& row : Rows()) {
        // Type and version are left out because this test does not set them. A set is used since
        // the answers may arrive in any order.
        listed.insert({row.at(0), row.at(1), row.at(4)});
    }
    // Rows are told apart by address and MAC together. By MAC alone "two" would be lost, as kMacA
    // is already listed; by address alone, either "two" or "three" would be.
    const QSet<QStringList> expected{{UnitIp(1), kMacA, QStringLiteral("one")},
                                     {m_sharedIp, kMacA, QStringLiteral("two")},
                                     {m_sharedIp, kMacB, QStringLiteral("three")}};
    QCOMPARE(listed, expected);
    // The set would hide a row listed twice, so the number of rows is checked as well.
    QCOMPARE(List()->topLevelItemCount(), 3);

    // The two units answering for one address are marked, naming both MACs.
    for (int row = 0; row < List()->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = List()->topLevelItem(row);
        const QString tip = item->toolTip(0);
        if (item->text(0) == m_sharedIp) {
            QVERIFY2(tip.contains(kMacA) && tip.contains(kMacB), qPrintable(tip));
            QVERIFY(item->foreground(0).color() != List()->palette().color(QPalette::Text));
        } else {
            QCOMPARE(tip, QString());
        }
    }
}

void DiscoverFormTests::typeAndName_data()
{
    // The name is given as bytes because one row is not valid UTF-8. For the unknown codes the
    // type is expected to be empty, while the unit itself is still listed.
    QTest::addColumn<int>("typeCode");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shownType");
    QTest::addColumn<QString>("shownName");

    QTest::newRow("central unit, utf-8 name")
        << 4 << QByteArray("Пульт 2") << QStringLiteral("ВЕЛ-500 ГЛ") << QStringLiteral("Пульт 2");
    QTest::newRow("code 242") << 242 << QByteArray("gl-r") << QStringLiteral("ВЕЛ-500 ГЛ-Р")
                              << QStringLiteral("gl-r");
    QTest::newRow("unknown code 5, windows-1251 name")
        << 5 << QByteArray("\xC7\xE0\xEB") << QString() << QStringLiteral("Зал");
    QTest::newRow("unknown code 255") << 255 << QByteArray("x") << QString() << QStringLiteral("x");
}

void DiscoverFormTests::typeAndName()
{
    QFETCH(int, typeCode);
    QFETCH(QByteArray, name);
    QFETCH(QString, shownType);
    QFETCH(QString, shownName);

    // The name goes in as the separate bytes argument: as a QString, the windows-1251 bytes would
    // not reach the unit unchanged.
    START_UNIT(1,
               {QStringLiteral("--address"), UnitIp(1), QStringLiteral("--type-code"),
                QString::number(typeCode)},
               name);
    m_discover->ShowAndSearch();
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 1, 1000);
    QCOMPARE(List()->topLevelItem(0)->text(2), shownType);
    QCOMPARE(List()->topLevelItem(0)->text(4), shownName);
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
}

void DiscoverFormTests::refreshWhileSearchingKeepsPeriodAndThread()
{
    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1)});
    DatagramProbe probe;
    QVERIFY(probe.Open());

    m_discover->show();
    QElapsedTimer clock;
    QTest::mouseClick(DiscoButton(), Qt::LeftButton);
    // Started after the click, so the search timer is slightly ahead of this clock and has at most
    // about 2000 ms minus elapsed() left.
    clock.start();
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 1, 1000);
    const auto* thread = m_discover->DiscoveryThread();
    QVERIFY(thread != nullptr);

    // Places the second press about 1500 ms into the search. The wait above is limited to 1000 ms,
    // so the time left to wait normally stays positive.
    QTest::qWait(static_cast<int>(1500 - clock.elapsed()));
    const int requestsBefore = probe.requests;
    QTest::mouseClick(DiscoButton(), Qt::LeftButton);
    const qint64 secondPress = clock.elapsed();
    // No events were served since the press, so the listener cannot have added the row again yet:
    // the press itself must have emptied the list.
    QCOMPARE(List()->topLevelItemCount(), 0);
    QCOMPARE(m_discover->DiscoveryThread(), thread);
    QVERIFY(Timer1()->isActive());
    // About 500 ms should remain, and 600 leaves some room. A timer restarted by the press would
    // show nearly 2000.
    QVERIFY2(Timer1()->remainingTime() <= 600,
             qPrintable(QString::number(Timer1()->remainingTime())));

    // The request went out again and the same listener lists the answer again.
    QTRY_VERIFY_WITH_TIMEOUT(probe.requests > requestsBefore, 1000);
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 1, 1000);
    QCOMPARE(m_discover->DiscoveryThread(), thread);

    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
    const qint64 endAfterSecondPress = clock.elapsed() - secondPress;
    // The remaining 500 ms and the closing 100 ms make about 600 ms. If the press had started a
    // new period, the end would come after more than 2000 ms and break the upper limit.
    QVERIFY2(
        endAfterSecondPress >= 400 && endAfterSecondPress < 1500,
        qPrintable(QStringLiteral("ended %1 ms after the second press").arg(endAfterSecondPress)));
    QCOMPARE(List()->topLevelItemCount(), 1);
}

void DiscoverFormTests::refreshWhileEndingWaitsForTheEnd()
{
    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1)});
    DatagramProbe probe;
    QVERIFY(probe.Open());
    m_discover->ShowAndSearch();
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 1, 1000);

    // Pressed right after the timer has begun to end the search.
    std::optional<int> rowsAtPress;
    int requestsAtPress = 0;
    // Qt calls slots in the order they were connected, so this one runs after the slot the window
    // connected when it was built. The optional makes sure that just the first timeout presses the
    // button; the timeout of the new search must not press it again.
    QObject::connect(Timer1(), &QTimer::timeout, m_discover.get(), [&] {
        if (!rowsAtPress) {
            requestsAtPress = probe.requests;
            DiscoButton()->click();
            // Read straight after the press. A press in mid-search empties the list at once, but
            // here the old row must still be there.
            rowsAtPress = List()->topLevelItemCount();
        }
    });
    QTRY_VERIFY_WITH_TIMEOUT(rowsAtPress.has_value(), kSearchEndMs);
    // The ending search finishes first; then the press starts a whole new one.
    QCOMPARE(*rowsAtPress, 1);
    QTRY_VERIFY_WITH_TIMEOUT(probe.requests > requestsAtPress, 1000);
    // Still searching 600 ms after the new request was seen shows a full new period; what was left
    // of the old search would be over by then.
    QTest::qWait(600);
    QVERIFY(Timer1()->isActive());
    QVERIFY(m_discover->DiscoveryThread() != nullptr);
    QCOMPARE(List()->topLevelItemCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
    QCOMPARE(List()->topLevelItemCount(), 1);
}

void DiscoverFormTests::doubleClickPicksAddress()
{
    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1)});
    // The delay of 300 ms makes unit 2 answer after unit 1, so unit 2 is sure to be row 1, the row
    // double-clicked below.
    START_UNIT(2, {QStringLiteral("--address"), UnitIp(2), QStringLiteral("--discovery-delay-ms"),
                   QStringLiteral("300")});
    m_discover->ShowAndSearch();
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 2, 1000);
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);

    // A double click below the rows selects nothing and does nothing.
    List()->clearSelection();
    // Five pixels above the lower edge of the list, well below its two rows.
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                       QPoint(20, List()->viewport()->height() - 5));
    QVERIFY(m_discover->isVisible());
    QCOMPARE(m_main->IPAddressEdit()->text(), QString());

    DoubleClickRow(1);
    QCOMPARE(m_main->IPAddressEdit()->text(), UnitIp(2));
    QVERIFY(!m_discover->isVisible());
    // Picking a unit fills in the address but does not connect to it.
    QVERIFY(!m_main->IsConnected());
    // The address field reacted to its new text: a valid address enables connecting.
    QVERIFY(m_main->ConDisconButton()->isEnabled());
    // The operator goes on in the address field.
    QTRY_COMPARE(QApplication::focusWidget(), m_main->IPAddressEdit());
}

void DiscoverFormTests::doubleClickWhileConnectedDisconnectsFirst_data()
{
    QTest::addColumn<QString>("unitName");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::newRow("connect button enabled") << QStringLiteral("unit1") << true;
    // A name the field rules reject disables the button; the pick disconnects all the same.
    QTest::newRow("connect button disabled") << QStringLiteral("имя") << false;
}

void DiscoverFormTests::doubleClickWhileConnectedDisconnectsFirst()
{
    QFETCH(QString, unitName);
    // Tells whether the connect button can be pressed at the time of the pick. Qt ignores click()
    // on a disabled button, so disconnecting must also work without it.
    QFETCH(bool, buttonEnabled);

    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1)});
    START_UNIT(2, {QStringLiteral("--address"), UnitIp(2)});
    // The window is open from an earlier search when the operator connects to unit 1.
    m_discover->ShowAndSearch();
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
    m_main->IPAddressEdit()->setText(UnitIp(1));
    QTest::mouseClick(m_main->ConDisconButton(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(m_main->IsConnected(), 10000);
    m_main->findChild<QLineEdit*>(QStringLiteral("DHCPNameEdit"))->setText(unitName);
    QCOMPARE(m_main->ConDisconButton()->isEnabled(), buttonEnabled);

    // Starts a second search, so that the pick happens with a connection open and a search still
    // running.
    QTest::mouseClick(DiscoButton(), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 2, 1000);
    // Neither unit delays its answer here, so the row order is open and unit 2 is looked up. The
    // next line confirms the guess of row 1.
    const int unit2Row = List()->topLevelItem(0)->text(0) == UnitIp(2) ? 0 : 1;
    QCOMPARE(List()->topLevelItem(unit2Row)->text(0), UnitIp(2));
    // Stays empty if the address never changes, so the comparison below tells three cases apart:
    // not written, written while connected, and written after disconnecting.
    std::optional<bool> connectedWhenWritten;
    // textChanged is emitted inside setText, so the lambda sees the connection state at the very
    // moment the address is written. Checking after the double click could not show the order.
    QObject::connect(m_main->IPAddressEdit(), &QLineEdit::textChanged, m_discover.get(),
                     [&] { connectedWhenWritten = m_main->IsConnected(); });
    DoubleClickRow(unit2Row);

    QCOMPARE(connectedWhenWritten, std::optional<bool>(false));
    QVERIFY(!m_main->IsConnected());
    QCOMPARE(m_main->ConDisconButton()->text(), QStringLiteral("Подключиться"));
    QCOMPARE(m_main->IPAddressEdit()->text(), UnitIp(2));
    QVERIFY(m_main->IPAddressEdit()->isEnabled());
    QVERIFY(!m_discover->isVisible());
    // The pick hides the window but does not stop the search, so its end is awaited here.
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
}

void DiscoverFormTests::hiddenWindowKeepsListing()
{
    // With a delay of 600 ms the answer comes after the window has been closed, which is the case
    // under test.
    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1), QStringLiteral("--discovery-delay-ms"),
                   QStringLiteral("600")});
    QTest::mouseClick(DiscoverButton(), Qt::LeftButton);
    QTest::mouseClick(m_discover->findChild<QPushButton*>(QStringLiteral("CloseButton")),
                      Qt::LeftButton);
    QVERIFY(!m_discover->isVisible());
    // Closing just hides the window; the timer runs on and the listener still adds rows.
    QVERIFY(Timer1()->isActive());
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 1, 2000);
    QVERIFY(!m_discover->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);

    // Opening it again starts a new search, which empties the list first.
    QTest::mouseClick(DiscoverButton(), Qt::LeftButton);
    QVERIFY(m_discover->isVisible());
    // The unit takes 600 ms to answer, so a count of 0 here means that the old row was removed and
    // not that it was never listed.
    QCOMPARE(List()->topLevelItemCount(), 0);
    QVERIFY(m_discover->DiscoveryThread() != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 1, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);

    // Esc closes it as the button does, from the list and from a button alike.
    QTest::keyClick(List(), Qt::Key_Escape);
    QVERIFY(!m_discover->isVisible());
    // Each press of this button also starts a search, so the last one is waited for at the end of
    // the test.
    QTest::mouseClick(DiscoverButton(), Qt::LeftButton);
    QVERIFY(m_discover->isVisible());
    QTest::keyClick(DiscoButton(), Qt::Key_Escape);
    QVERIFY(!m_discover->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
}

// A search that no unit answers says so over the empty list, with what to check (Linux tells
// no firewall facts: the general hint); the next search, or an answer, takes it away.
void DiscoverFormTests::searchWithoutAnswersSaysWhy()
{
    auto* hint = m_discover->findChild<QLabel*>(QStringLiteral("SearchHintLabel"));
    QVERIFY(hint != nullptr);
    m_discover->ShowAndSearch();
    QVERIFY(!hint->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
    // Has its own wait because the hint may appear some time after the timer and the listener have
    // ended.
    QTRY_VERIFY_WITH_TIMEOUT(hint->isVisible(), 5000);
    QCOMPARE(hint->text(),
             QStringLiteral("Ни один блок не ответил. Проверьте, что блоки включены и подключены к "
                            "той же сети, а брандмауэр пропускает входящие UDP-пакеты на порт "
                            "30718."));
    QCOMPARE(List()->topLevelItemCount(), 0);
    // Whole inside the list.
    QVERIFY(List()->viewport()->rect().contains(hint->geometry()));
    // heightForWidth gives the height the wrapped text needs at the label's width. If the label
    // were lower than that, its last lines would be cut off.
    QVERIFY(hint->heightForWidth(hint->width()) <= hint->height());

    // Started only now, so that the first search had nobody to answer it.
    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1)});
    QTest::mouseClick(DiscoButton(), Qt::LeftButton);
    // Hidden by the press itself, before an answer can have been served.
    QVERIFY(!hint->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 1, 2000);
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
    // Since the hint may come after the end of a search, this waits 300 ms more before finding
    // that it stayed away.
    QTest::qWait(300);
    QVERIFY(!hint->isVisible());
}

void DiscoverFormTests::listenerBindFailureEndsQuietly()
{
    START_UNIT(1, {QStringLiteral("--address"), UnitIp(1)});
    // A socket that holds the port without sharing it leaves the listener unbound.
    QUdpSocket holder;
    // The port has to be taken before the search starts, because the listener binds as soon as
    // ShowAndSearch runs.
    QVERIFY(holder.bind(QHostAddress::AnyIPv4, vel::core::kDiscoveryPort,
                        QUdpSocket::DontShareAddress));
    const vel::gui::MessageBoxRecorder& boxes = m_fixture->messages;

    m_discover->ShowAndSearch();
    QVERIFY(m_discover->DiscoveryThread() != nullptr);
    // Read without waiting: the result of the bind is known when ShowAndSearch returns.
    QVERIFY(m_discover->DiscoveryThread()->BindFailed());
    // The search still runs its normal time without a working listener, and ends like any other
    // with an empty list.
    QVERIFY(Timer1()->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(SearchEnded(), kSearchEndMs);
    QCOMPARE(List()->topLevelItemCount(), 0);
    // No message box appears for a failed bind, unlike a failed send.
    QCOMPARE(boxes.Texts(), QStringList());
    // The unit did answer: only the listener was missing.
    QTRY_VERIFY_WITH_TIMEOUT(holder.hasPendingDatagrams(), 1000);
}

void DiscoverFormTests::destroyingMidSearchReturnsPromptly()
{
    for (int unit = 1; unit <= 3; ++unit) {
        START_UNIT(unit, {QStringLiteral("--address"), UnitIp(unit)});
    }
    m_discover->ShowAndSearch();
    // Not serving events lets the answers pile up: the listener waits in a hand-over.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    QElapsedTimer clock;
    clock.start();
    // The destructor runs on the GUI thread, which is the thread the listener is waiting for. It
    // has to release that wait before waiting for the listener to stop, or both would block
    // forever; the limit of 1000 ms catches that kind of delay.
    m_discover.reset();
    QVERIFY2(clock.elapsed() < 1000, qPrintable(QString::number(clock.elapsed())));
    // Serves whatever was still queued when the window went away; none of it may reach the
    // destroyed window.
    QCoreApplication::processEvents();

    // Nothing of the old search is left behind: a new window binds and lists at once.
    m_discover = std::make_unique<vel::gui::TDiscoverForm>(*m_main);
    vel::test::LinkAsTheApplication(*m_main, *m_discover);
    m_discover->ShowAndSearch();
    QVERIFY(!m_discover->DiscoveryThread()->BindFailed());
    // All three units must be listed again by the new window's own listener within half a search.
    QTRY_COMPARE_WITH_TIMEOUT(List()->topLevelItemCount(), 3, 1000);
}

QTEST_MAIN(DiscoverFormTests)
#include "discover_form_tests.moc"
