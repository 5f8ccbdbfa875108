// The site window filled from a search inside a private lab LAN (tests/lab): every unit that
// answers is read with the search's MAC and kind, a bulk edit passes the MAC check, and a saved
// site read again finds a unit that moved to another address.
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <string>
#include <vector>

#include "gui/main_form_fixture.h"
#include "gui/site/site_table_model.h"
#include "gui/site/site_window.h"
#include "support/lab_support.h"
#include "support/netns_guard.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

using gui::SiteTableModel;
using gui::SiteWindow;

// A search of 2 s, then reads of every unit.
constexpr int kWorkBoundMs = 30'000;

// The index fills the last digit, so unit 2 gets 00:1A:2B:00:96:02. It must stay within 0 to 9: a
// 10 would give a last octet of three digits.
QString MacOf(int unit)
{
    return QStringLiteral("00:1A:2B:00:96:0%1").arg(unit);
}

} // namespace

// The slots share m_lab, m_sharedIp and m_units. Qt Test runs initTestCase() once before the tests
// and cleanup() after each of them, so a test begins with no unit left from the one before.
class SiteWindowLabTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // Checked before any unit starts or any search goes out: a failure in initTestCase() keeps
        // Qt Test from running the tests at all.
        if (const std::string refusal = ForeignInterfaceRefusal(); !refusal.empty())
            QFAIL(refusal.c_str());
        const auto lab = LoadLabEnv("VEL_LAB_ENV");
        QVERIFY2(lab.has_value(), "VEL_LAB_ENV names the state file of a lab");
        m_lab = *lab;
        // The tests use the indexes 0 to 2, and Address() would throw on a shorter list.
        QVERIFY2(m_lab.unitAddresses.size() >= 3, "the lab needs three units");
        m_sharedIp = qEnvironmentVariable("VEL_LAB_SHARED_IP");
        QVERIFY(!m_sharedIp.isEmpty());
        QStandardPaths::setTestModeEnabled(true);
    }

    // Runs after a failed test too. References that StartUnit() returned are dangling from here
    // on.
    void cleanup() { m_units.clear(); }

    void searchFillsTheTableAndEditsPassTheMacCheck()
    {
        StartUnit(0, "terminal", Address(0));
        StartUnit(1, "central", Address(1));
        SimulatedUnit& third = StartUnit(2, "terminal", Address(2));
        MemoryPasswordStore store{std::string(kUnitPassword)};
        gui::DevicePasswordSetting password(store);
        gui::MessageBoxRecorder boxes;
        SiteWindow window(password);
        QSignalSpy ended(&window, &SiteWindow::workEnded);
        window.SearchAndRead();
        // wait() counts only a signal that arrives while it runs, so the end of the work has to
        // come through the event loop, not from within SearchAndRead().
        QVERIFY(ended.wait(kWorkBoundMs));
        const SiteTableModel& model = window.Model();
        QCOMPARE(model.rowCount(), 3);
        for (int unit = 0; unit < 3; ++unit) {
            // Rows are found by address, so the test doesn't depend on the order in which units
            // answer.
            const int row = RowOf(model, Address(unit));
            QVERIFY(row >= 0);
            QCOMPARE(model.index(row, SiteTableModel::kMacColumn).data().toString(), MacOf(unit));
            QCOMPARE(model.index(row, SiteTableModel::kResultColumn).data().toString(),
                     QStringLiteral("OK"));
        }

        // Both terminal units: the plan carries their MACs, which the search confirms.
        auto* table = window.findChild<QTableView*>(QStringLiteral("SiteTable"));
        // Select adds to the selection without clearing it, so units 0 and 2 end up selected
        // together and the central unit 1 stays out.
        for (const int unit : {0, 2})
            table->selectionModel()->select(table->model()->index(RowOf(model, Address(unit)), 0),
                                            QItemSelectionModel::Select |
                                                QItemSelectionModel::Rows);
        QVERIFY(window.EditSelected({{"SNMPLocEdit", "lab.3"}}));
        // The same spy serves again: the signal recorded for the search doesn't satisfy this
        // second wait.
        QVERIFY(ended.wait(kWorkBoundMs));
        QVERIFY2(boxes.Texts().isEmpty(), qPrintable(boxes.Texts().join(u'|')));
        QCOMPARE(Posts(third).size(), 1);
        // The ampersands on both sides pin the whole value: S462=lab.30 would not match.
        QVERIFY(Posts(third).constFirst().contains("&S462=lab.3&"));
        QCOMPARE(
            model.index(RowOf(model, Address(2)), SiteTableModel::kResultColumn).data().toString(),
            QStringLiteral("Записан и проверен"));
    }

    // A search that nothing answers says why, as the discovery window does, and reads nothing.
    void emptySearchSaysWhy()
    {
        MemoryPasswordStore store{std::string(kUnitPassword)};
        gui::DevicePasswordSetting password(store);
        gui::MessageBoxRecorder boxes;
        SiteWindow window(password);
        QSignalSpy ended(&window, &SiteWindow::workEnded);
        window.SearchAndRead();
        QVERIFY(ended.wait(kWorkBoundMs));
        QCOMPARE(window.Model().rowCount(), 0);
        QVERIFY(!window.Busy());
        // The reason belongs in the status bar; a message box would fail the test.
        QVERIFY(boxes.Shown().isEmpty());
        QVERIFY(!window.statusBar()->currentMessage().isEmpty());
    }

    // The unit of namespace 2 carries the lab's shared address too: started there with its
    // MAC, it has moved.
    void savedSiteFindsAMovedUnit()
    {
        // Declared outside the block below, so that the saved file outlives the first window.
        QTemporaryDir work;
        const QString path = work.filePath(QStringLiteral("lab.velsite"));
        MemoryPasswordStore store{std::string(kUnitPassword)};
        gui::DevicePasswordSetting password(store);
        gui::MessageBoxRecorder boxes;
        {
            StartUnit(2, "terminal", Address(2));
            SiteWindow window(password);
            QSignalSpy ended(&window, &SiteWindow::workEnded);
            window.SearchAndRead();
            QVERIFY(ended.wait(kWorkBoundMs));
            QCOMPARE(window.Model().rowCount(), 1);
            QVERIFY(window.SaveSite(path));
        }
        // The old unit goes first, so that two units never answer with one MAC.
        m_units.clear();
        // Index 2 again gives the same namespace and the same MAC; only the address differs from
        // the saved one.
        StartUnit(2, "terminal", m_sharedIp);

        SiteWindow window(password);
        QSignalSpy ended(&window, &SiteWindow::workEnded);
        QVERIFY(window.OpenSite(path));
        QVERIFY(ended.wait(kWorkBoundMs));
        const int row = RowOf(window.Model(), m_sharedIp);
        QVERIFY(row >= 0);
        const QString result =
            window.Model().index(row, SiteTableModel::kResultColumn).data().toString();
        QVERIFY2(result.contains(QStringLiteral("Перемещён, был ") + Address(2)),
                 qPrintable(result));
    }

private:
    [[nodiscard]] QString Address(int unit) const
    {
        return QString::fromStdString(m_lab.unitAddresses.at(static_cast<std::size_t>(unit)));
    }
    // Returns the first row whose address text matches exactly, or -1 when there is none.
    static int RowOf(const SiteTableModel& model, const QString& address)
    {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, SiteTableModel::kAddressColumn).data().toString() == address)
                return row;
        }
        return -1;
    }
    // m_units owns the unit; the reference holds until the vector is cleared.
    SimulatedUnit& StartUnit(int unit, const std::string& kind, const QString& address)
    {
        m_units.push_back(std::make_unique<SimulatedUnit>(SimulatedUnit::Options{
            .address = address.toStdString(),
            .kind = kind,
            .args = {"--discovery", "bcast", "--mac", MacOf(unit).toStdString()},
            .netns = m_lab.unitNamespaces.at(static_cast<std::size_t>(unit))}));
        // QVERIFY can't be used in a function that returns a value, so a unit that isn't ready
        // aborts the whole run with its output.
        if (!m_units.back()->Ready())
            qFatal("velsim did not start: %s", m_units.back()->Output().c_str());
        return *m_units.back();
    }

    LabEnv m_lab;
    QString m_sharedIp;
    // Held by pointer, so that references from StartUnit() survive the vector's growth.
    std::vector<std::unique_ptr<SimulatedUnit>> m_units;
};

} // namespace vel::test

QTEST_MAIN(vel::test::SiteWindowLabTests)
#include "site_window_lab_tests.moc"
