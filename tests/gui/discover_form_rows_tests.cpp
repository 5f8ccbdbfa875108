// The discovery window without searching: it is a tool window of the main window in the main
// window's font, marks rows of an address that several MACs answer for, and picks a unit
// with Return as with a double click. Rows come through AddDevice, the entry point the
// listener's hand-over uses, from answer datagrams as units send them. Nothing is sent.
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include <memory>
#include <span>
#include <string>

#include "core/discovery_answer.h"
#include "gui/discover_form.h"
#include "gui/main_form_fixture.h"

using vel::core::DiscoveryAnswer;
using vel::core::TCEVELDevice;
using vel::gui::TDiscoverForm;

namespace {

// The record the listener makes of a unit's answer.
vel::core::TCEVELDevice Answer(std::uint8_t macLast, std::array<std::uint8_t, 4> ip,
                               const char* name)
{
    vel::core::DiscoveryAnswer answer;
    // Just the last MAC byte differs between units: 0x0B gives 00:1A:2B:00:00:0B, the form the
    // tooltips below are compared with.
    answer.mac = {0x00, 0x1A, 0x2B, 0x00, 0x00, macLast};
    answer.ip = ip;
    answer.typeCode = 6;
    answer.version = 0x016A;
    answer.name = name;
    const std::string datagram = vel::core::EncodeDiscoveryAnswer(answer);
    const auto bytes =
        std::span(reinterpret_cast<const std::uint8_t*>(datagram.data()), datagram.size());
    return vel::core::ParseDiscoveryAnswer(bytes).value();
}

const vel::core::TCEVELDevice kUnitA = Answer(0x0A, {10, 0, 0, 5}, "a");
const vel::core::TCEVELDevice kUnitB = Answer(0x0B, {10, 0, 0, 6}, "b");
const vel::core::TCEVELDevice kUnitC = Answer(0x0C, {10, 0, 0, 6}, "c");
const vel::core::TCEVELDevice kUnitD = Answer(0x0D, {10, 0, 0, 6}, "d");

} // namespace

class DiscoverFormRowsTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The main window comes first because the discovery window is built on a reference to it.
        m_fixture = std::make_unique<vel::test::MainFormFixture>();
        m_discover = std::make_unique<vel::gui::TDiscoverForm>(*m_fixture->form);
        vel::test::LinkAsTheApplication(*m_fixture->form, *m_discover);
        m_fixture->form->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_fixture->form.get()));
    }

    void cleanup()
    {
        // The discovery window must go before the fixture. It is a child widget of the main
        // window, so a main window destroyed first would delete it, and m_discover would then
        // delete it a second time.
        m_discover.reset();
        m_fixture.reset();
    }

    void toolWindowOfTheMainWindowInItsFont()
    {
        QCOMPARE(m_discover->parentWidget(), m_fixture->form.get());
        QCOMPARE(m_discover->windowType(), Qt::Tool);
        QVERIFY(m_discover->isWindow());
        QCOMPARE(m_discover->font(), m_fixture->form->font());
        QCOMPARE(List()->font(), m_fixture->form->font());
        // Without this the two font comparisons above would prove little: a window that ignored
        // its parent would still match if the main window used the application's default font.
        QVERIFY(m_discover->font() != QApplication::font());
        m_discover->show();
        // The native window exists once the widget has been shown, so the transient parent cannot
        // be checked before show().
        QVERIFY(m_discover->windowHandle() != nullptr);
        QCOMPARE(m_discover->windowHandle()->transientParent(), m_fixture->form->windowHandle());
    }

    void sharedAddressRowsAreMarked()
    {
        for (const vel::core::TCEVELDevice& unit : {kUnitA, kUnitB, kUnitC})
            m_discover->AddDevice(unit);
        QCOMPARE(List()->topLevelItemCount(), 3);
        // Row 0 holds unit A, whose address nobody shares, so its text colour is the reference
        // that marked rows must differ from.
        const QColor plain = List()->topLevelItem(0)->foreground(0).color();
        const QString tip = QStringLiteral(
            "IP-адрес 10.0.0.6 у нескольких блоков: 00:1A:2B:00:00:0B, 00:1A:2B:00:00:0C");
        // The mark covers the whole row, so colour and tooltip are checked in each column.
        for (int column = 0; column < List()->columnCount(); ++column) {
            QCOMPARE(List()->topLevelItem(0)->toolTip(column), QString());
            for (int row : {1, 2}) {
                QTreeWidgetItem* item = List()->topLevelItem(row);
                QVERIFY(item->foreground(column).color() != plain);
                QCOMPARE(item->toolTip(column), tip);
            }
        }
        // A repeated answer adds nothing; a third MAC joins the others.
        m_discover->AddDevice(kUnitC);
        // The third MAC has to change rows 1 and 2 as well, which already carry a tooltip with two
        // MACs.
        m_discover->AddDevice(kUnitD);
        QCOMPARE(List()->topLevelItemCount(), 4);
        QCOMPARE(List()->topLevelItem(1)->toolTip(4),
                 QStringLiteral("IP-адрес 10.0.0.6 у нескольких блоков: "
                                "00:1A:2B:00:00:0B, 00:1A:2B:00:00:0C, 00:1A:2B:00:00:0D"));
        // The new row must show the same text as the older ones; different columns are read on
        // purpose, 0 here and 4 above.
        QCOMPARE(List()->topLevelItem(3)->toolTip(0), List()->topLevelItem(1)->toolTip(4));
    }

    // Return in the list picks the selected unit; the address field takes the focus.
    void returnPicksTheSelectedUnit()
    {
        m_discover->show();
        for (const vel::core::TCEVELDevice& unit : {kUnitA, kUnitB})
            m_discover->AddDevice(unit);
        QTreeWidget* list = List();
        list->setFocus();
        // With no row selected, Return must neither hide the window nor write an address.
        list->clearSelection();
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(m_discover->isVisible());
        QCOMPARE(m_fixture->form->IPAddressEdit()->text(), QString());

        list->setCurrentItem(list->topLevelItem(1));
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!m_discover->isVisible());
        QCOMPARE(m_fixture->form->IPAddressEdit()->text(), QStringLiteral("10.0.0.6"));
        // Focus moves when the window system's activation events are handled, so this waits
        // instead of comparing at once.
        QTRY_COMPARE(QApplication::focusWidget(), m_fixture->form->IPAddressEdit());
    }

    void returnOnCloseButtonCloses()
    {
        // The list is empty here, so closing cannot depend on a selected unit.
        m_discover->show();
        auto* close = m_discover->findChild<QPushButton*>(QStringLiteral("CloseButton"));
        close->setFocus();
        QTest::keyClick(close, Qt::Key_Return);
        QVERIFY(!m_discover->isVisible());
    }

private:
    QTreeWidget* List() const
    {
        return m_discover->findChild<QTreeWidget*>(QStringLiteral("DevicesListView"));
    }

    // Declared before m_discover so that, should cleanup not run, members destroyed in reverse
    // order still take the discovery window down first.
    std::unique_ptr<vel::test::MainFormFixture> m_fixture;
    std::unique_ptr<vel::gui::TDiscoverForm> m_discover;
};

QTEST_MAIN(DiscoverFormRowsTests)
#include "discover_form_rows_tests.moc"
