// The site window against simulated units on loopback addresses 127.0.97.x: a table filled from
// typed ranges, cancelled mid-read, changed in bulk with the bytes velctl plan posts, backed
// up as velctl read prints, restored only onto its own kind, exported as velctl inventory
// writes, a plan imported and applied, and a close that waits for the writes under way.
#include <QAction>
#include <QCheckBox>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "gui/main_form_fixture.h"
#include "gui/site/bulk_edit_dialog.h"
#include "gui/site/site_table_model.h"
#include "gui/site/site_window.h"
#include "site/backup.h"
#include "site/edited_list.h"
#include "support/child_process.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

using gui::FieldValue;
using gui::SiteTableModel;
using gui::SiteWindow;
using namespace std::chrono_literals;

// Far beyond a read or write of every unit here.
constexpr int kWorkBoundMs = 30'000;
constexpr int kVelctlWaitMs = 30'000;

const QString kPrefix = QStringLiteral("127.0.97.");

QString At(int host)
{
    return kPrefix + QString::number(host);
}

// The units' settings the edits start from: one unit already has the location the edits give.
const std::vector<std::string> kHallSettings = {"S98=unit-a", "S462=hall.1"};
// The address a backup holds: the unit's own setting, not the loopback address it serves on.
QString BackupAddress(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const std::optional<core::WindowFields> fields =
        site::FilledFields(site::ParseBackup(file.readAll().toStdString()).settings);
    return fields ? QString::fromStdString(fields->terminal.newIPAddress) : QString();
}
const std::vector<std::string> kDoneSettings = {"S98=unit-b", "S462=hall.2"};
// A unit that already shows every value the bulk edit gives.
const std::vector<std::string> kUnchangedSettings = {"S98=unit-c", "S462=hall.2", "B244=40"};

// Everything the window needs besides its units: a password store and the boxes it shows.
struct WindowUnderTest {
    WindowUnderTest() : password(store), window(password) {}

    // Reads the text's targets and waits for the end.
    bool Read(const QString& targets)
    {
        QSignalSpy ended(&window, &SiteWindow::workEnded);
        return window.ReadTargets(targets) && ended.wait(kWorkBoundMs);
    }
    void SelectAll() { window.findChild<QTableView*>(QStringLiteral("SiteTable"))->selectAll(); }
    void SelectAddress(const QString& address)
    {
        auto* table = window.findChild<QTableView*>(QStringLiteral("SiteTable"));
        table->clearSelection();
        for (int row = 0; row < table->model()->rowCount(); ++row) {
            if (table->model()->index(row, SiteTableModel::kAddressColumn).data() == address)
                table->selectRow(row);
        }
    }
    [[nodiscard]] QString Cell(const QString& address, int column) const
    {
        const SiteTableModel& model = window.Model();
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row, SiteTableModel::kAddressColumn).data() == address)
                return model.index(row, column).data().toString();
        }
        return QStringLiteral("no row ") + address;
    }

    MemoryPasswordStore store{std::string(kUnitPassword)};
    gui::DevicePasswordSetting password;
    gui::MessageBoxRecorder boxes;
    SiteWindow window;
};

// Stands for the browser: takes the addresses handed to it.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    void Open(const QUrl& url) { opened.append(url); }
};

} // namespace

class SiteWindowTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The window's geometry and columns go to a settings file of the test's own.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_workDir.isValid());
        QFile password(m_workDir.filePath(QStringLiteral("password")));
        QVERIFY(password.open(QIODevice::WriteOnly));
        password.write(QByteArray(kUnitPassword) + '\n');
    }

    // Both writers get the same site: two units to change, one that shows the location only
    // and one that already shows every value. Each post of the window's units equals velctl
    // plan's to the twin unit; the unchanged unit gets none.
    void bulkEditPostsWhatVelctlPlanPosts()
    {
        const std::vector<std::vector<std::string>> site = {kHallSettings, kHallSettings,
                                                            kDoneSettings, kUnchangedSettings};
        std::vector<std::unique_ptr<SimulatedUnit>> windowUnits;
        std::vector<std::unique_ptr<SimulatedUnit>> velctlUnits;
        for (std::size_t i = 0; i < site.size(); ++i) {
            const int host = 10 + static_cast<int>(i);
            windowUnits.push_back(std::make_unique<SimulatedUnit>(
                SimulatedUnit::Options{.address = At(host).toStdString(), .settings = site[i]}));
            velctlUnits.push_back(std::make_unique<SimulatedUnit>(SimulatedUnit::Options{
                .address = At(host + 10).toStdString(), .settings = site[i]}));
            QVERIFY(windowUnits.back()->Ready() && velctlUnits.back()->Ready());
        }

        WindowUnderTest ui;
        QVERIFY(ui.Read(At(10) + QStringLiteral("-") + At(13)));
        QCOMPARE(ui.window.Model().rowCount(), 4);
        ui.SelectAll();
        const std::vector<FieldValue> edits = {{"SNMPLocEdit", "hall.2"}, {"VolumeEdit", "40"}};
        QSignalSpy ended(&ui.window, &SiteWindow::workEnded);
        QVERIFY(ui.window.EditSelected(edits));
        QVERIFY(ended.wait(kWorkBoundMs));
        QVERIFY2(ui.boxes.Texts().isEmpty(), qPrintable(ui.boxes.Texts().join(u'\n')));

        QFile plan(m_workDir.filePath(QStringLiteral("plan.csv")));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        plan.write("address,SNMPLocEdit,VolumeEdit\r\n");
        for (int host = 20; host <= 23; ++host)
            plan.write((At(host) + QStringLiteral(",hall.2,40\r\n")).toUtf8());
        plan.close();
        QCOMPARE(RunVelctl({QStringLiteral("plan"), plan.fileName()}), 0);

        for (std::size_t i = 0; i < site.size(); ++i)
            QCOMPARE(Posts(*windowUnits[i]), Posts(*velctlUnits[i]));
        QCOMPARE(Posts(*windowUnits[0]).size(), 1);
        QCOMPARE(Posts(*windowUnits[2]).size(), 1);
        QVERIFY(Posts(*windowUnits[3]).isEmpty());
        QCOMPARE(ui.Cell(At(13), SiteTableModel::kResultColumn), QStringLiteral("Без изменений"));
        // The volume differs on the third unit, the location not: it is written for the volume.
        // The written units are read again: the table shows what they hold now.
        QCOMPARE(ui.Cell(At(10), SiteTableModel::kResultColumn),
                 QStringLiteral("Записан и проверен"));
        QCOMPARE(ui.Cell(At(11), SiteTableModel::kLocationColumn), QStringLiteral("hall.2"));
    }

    void refusedValuesSendNothing_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("units");
        QTest::newRow("a name the unit cannot take") << "DHCPNameEdit"
                                                     << "имя" << 2;
        QTest::newRow("a gateway outside the subnet") << "NewGWEdit"
                                                      << "10.9.9.9" << 1;
        QTest::newRow("one address for two units") << "NewIPAddressEdit"
                                                   << "127.0.97.99" << 2;
    }

    void refusedValuesSendNothing()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(int, units);
        SimulatedUnit unit(
            {.address = At(30).toStdString(), .args = {"--address", At(31).toStdString()}});
        QVERIFY(unit.Ready());
        WindowUnderTest ui;
        QVERIFY(ui.Read(At(30) + QStringLiteral("-") + At(29 + units)));
        ui.SelectAll();
        QVERIFY(!ui.window.EditSelected({{field.toStdString(), value.toStdString()}}));
        QCOMPARE(ui.boxes.Shown().size(), 1);
        QVERIFY(!ui.window.Busy());
        QTest::qWait(300);
        QVERIFY(Posts(unit).isEmpty());
    }

    // The dialog offers what every selected unit takes, locks the address of several units and
    // cannot be accepted while a value is red.
    void editDialogRefusesWhatTheWindowRefuses()
    {
        SimulatedUnit units(
            {.address = At(35).toStdString(), .args = {"--address", At(36).toStdString()}});
        SimulatedUnit central({.address = At(37).toStdString(), .kind = "central"});
        QVERIFY(units.Ready() && central.Ready());
        WindowUnderTest ui;
        QVERIFY(ui.Read(At(35) + QStringLiteral("-") + At(37)));
        ui.SelectAll();
        // A terminal and a central unit share no field.
        QVERIFY(!ui.window.MakeEditDialog());
        QCOMPARE(ui.boxes.Shown().size(), 1);

        ui.SelectAddress(At(35));
        auto* table = ui.window.findChild<QTableView*>(QStringLiteral("SiteTable"));
        table->selectionModel()->select(table->model()->index(1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const std::unique_ptr<gui::BulkEditDialog> dialog = ui.window.MakeEditDialog();
        QVERIFY(dialog);
        QVERIFY(
            !dialog->findChild<QCheckBox*>(QStringLiteral("NewIPAddressEditChange"))->isEnabled());
        QVERIFY(!dialog->findChild<QCheckBox*>(QStringLiteral("NewMaskGLEditChange")));
        auto* ok = dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QVERIFY(!ok->isEnabled()); // nothing ticked yet
        dialog->SetValue("SNMPLocEdit", "hall 2");
        QVERIFY(!ok->isEnabled());
        QVERIFY(!dialog->findChild<QLabel*>(QStringLiteral("ProblemLabel"))->text().isEmpty());
        QCOMPARE(ColourOf(dialog->findChild<QLineEdit*>(QStringLiteral("SNMPLocEdit"))),
                 QStringLiteral("invalid"));
        dialog->SetValue("SNMPLocEdit", "hall.2");
        QVERIFY(ok->isEnabled());
        QCOMPARE(dialog->Edits().size(), std::size_t{1});
    }

    // A backup is what velctl read prints, in a file named after the unit.
    void backupIsWhatVelctlReadPrints()
    {
        SimulatedUnit terminal({.address = At(40).toStdString(), .settings = kHallSettings});
        SimulatedUnit central({.address = At(41).toStdString(), .kind = "central"});
        QVERIFY(terminal.Ready() && central.Ready());
        WindowUnderTest ui;
        QVERIFY(ui.Read(At(40) + QStringLiteral(" ") + At(41)));
        ui.SelectAll();
        QTemporaryDir folder;
        QCOMPARE(ui.window.BackupSelected(folder.path()), std::optional<int>(2));
        for (const QString& address : {At(40), At(41)}) {
            QFile backup(folder.filePath(address + QStringLiteral(".txt")));
            QVERIFY(backup.open(QIODevice::ReadOnly));
            QByteArray printed;
            QCOMPARE(RunVelctl({QStringLiteral("read"), address}, &printed), 0);
            QCOMPARE(backup.readAll(), printed);
        }

        // Onto the other kind nothing is written; onto its own kind, with a new name.
        const QString backupPath = folder.filePath(At(40) + QStringLiteral(".txt"));
        const QString savedAddress = BackupAddress(backupPath);
        QVERIFY(!savedAddress.isEmpty());
        ui.SelectAddress(At(41));
        QSignalSpy ended(&ui.window, &SiteWindow::workEnded);
        QVERIFY(ui.window.RestoreSelected(backupPath, savedAddress, QStringLiteral("unit-a")));
        QVERIFY(ended.wait(kWorkBoundMs));
        QCOMPARE(ui.boxes.Shown().size(), 1);
        QVERIFY(ui.boxes.Shown().constFirst().text.contains(QStringLiteral("VELTN")));
        QVERIFY(Posts(central).isEmpty());

        ui.SelectAddress(At(40));
        QVERIFY(ui.window.RestoreSelected(backupPath, savedAddress, QStringLiteral("unit-c")));
        QVERIFY(ended.wait(kWorkBoundMs));
        QVERIFY2(ui.boxes.Shown().size() == 1, qPrintable(ui.boxes.Texts().join(u'|')));
        QCOMPARE(Posts(terminal).size(), 1);
        QVERIFY(Posts(terminal).constFirst().contains("&S98=unit-c&"));
        QCOMPARE(ui.Cell(At(40), SiteTableModel::kResultColumn),
                 QStringLiteral("Резервная копия записана в блок"));
    }

    // A FIFO, a device and a folder are refused by what they are, at once, by every action
    // that takes a file: nothing waits for a writer or reads without end.
    void filesThatAreNoFilesAreRefusedAtOnce()
    {
        SimulatedUnit unit({.address = At(120).toStdString()});
        QVERIFY(unit.Ready());
        WindowUnderTest ui;
        QVERIFY(ui.Read(At(120)));
        ui.SelectAddress(At(120));
        const QString fifo = m_workDir.filePath(QStringLiteral("fifo"));
        QCOMPARE(QProcess::execute(QStringLiteral("mkfifo"), {fifo}), 0);
        for (const QString& path : {fifo, QStringLiteral("/dev/zero"), m_workDir.path()}) {
            ui.boxes.Clear();
            QElapsedTimer elapsed;
            elapsed.start();
            QVERIFY(!ui.window.ImportPlan(path));
            QVERIFY(!ui.window.OpenSite(path));
            QVERIFY(!ui.window.RestoreSelected(path, At(120), QStringLiteral("unit")));
            QVERIFY2(elapsed.elapsed() < 5000, qPrintable(path));
            QCOMPARE(ui.boxes.Shown().size(), 3);
            for (const QString& text : ui.boxes.Texts())
                QVERIFY2(text.contains(QStringLiteral("Не удалось открыть файл")),
                         qPrintable(text));
        }
        QVERIFY(Posts(unit).isEmpty());
    }

    // A bulk edit moves no unit onto an address in use: another unit of the table, or an
    // address that answers (the suite's own network namespace: nothing listens there, so
    // both unit ports refuse).
    void bulkEditMovesNoUnitOntoAnAddressInUse()
    {
        // Each unit's settings hold its own address, so that a move keeps its gateway.
        const auto unitAt = [](int host) {
            const std::string last = std::to_string(host);
            return SimulatedUnit::Options{.address = At(host).toStdString(),
                                          .settings = {"B0=127", "B1=0", "B2=97", "B3=" + last,
                                                       "B4=127", "B5=0", "B6=97", "B7=1"}};
        };
        SimulatedUnit moved(unitAt(130));
        SimulatedUnit other(unitAt(131));
        QVERIFY(moved.Ready() && other.Ready());
        WindowUnderTest ui;
        QVERIFY(ui.Read(At(130) + QStringLiteral(" ") + At(131)));
        ui.SelectAddress(At(130));
        for (const auto& [address, holder] :
             {std::pair{At(131), QStringLiteral("блок в таблице")},
              std::pair{At(132), QStringLiteral("отвечает на порту 65480")}}) {
            ui.boxes.Clear();
            QSignalSpy ended(&ui.window, &SiteWindow::workEnded);
            QVERIFY2(ui.window.EditSelected({{"NewIPAddressEdit", address.toStdString()}}),
                     qPrintable(ui.boxes.Texts().join(u'|')));
            QVERIFY(ended.wait(kWorkBoundMs));
            QCOMPARE(ui.boxes.Shown().size(), 1);
            const QString text = ui.boxes.Texts().constFirst();
            QVERIFY2(text.contains(QStringLiteral("Адрес %1 занят (%2)").arg(address, holder)),
                     qPrintable(text));
        }
        QVERIFY(Posts(moved).isEmpty());
        QVERIFY(Posts(other).isEmpty());
    }

    // The export is the inventory of the same units, byte for byte.
    void exportIsVelctlInventory()
    {
        SimulatedUnit terminal({.address = At(50).toStdString(), .settings = kHallSettings});
        SimulatedUnit central({.address = At(51).toStdString(), .kind = "central"});
        QVERIFY(terminal.Ready() && central.Ready());
        WindowUnderTest ui;
        const QString targets = At(50) + QStringLiteral("-") + At(53);
        QVERIFY(ui.Read(targets));
        const QString path = m_workDir.filePath(QStringLiteral("site.csv"));
        QVERIFY(ui.window.ExportTable(path, false));
        QFile exported(path);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QByteArray inventory;
        QCOMPARE(RunVelctl({QStringLiteral("inventory"), targets}, &inventory), 0);
        QCOMPARE(exported.readAll(), inventory);
    }

    // An imported plan waits in the table, marked, until "Применить все" writes it.
    void importedPlanWaitsForApplyAll()
    {
        SimulatedUnit unit({.address = At(60).toStdString(),
                            .settings = kHallSettings,
                            .args = {"--address", At(61).toStdString()}});
        QVERIFY(unit.Ready());
        WindowUnderTest ui;
        QVERIFY(ui.Read(At(60) + QStringLiteral(" ") + At(61)));
        QFile plan(m_workDir.filePath(QStringLiteral("import.csv")));
        QVERIFY(plan.open(QIODevice::WriteOnly));
        // As Excel saves it on a Russian Windows: semicolons.
        plan.write("address;SNMPLocEdit\r\n" + At(60).toUtf8() + ";hall.7\r\n");
        plan.close();
        QVERIFY(ui.window.ImportPlan(plan.fileName()));
        const int locationColumn = SiteTableModel::kFirstFieldColumn + 5;
        QCOMPARE(ui.window.Model().headerData(locationColumn, Qt::Horizontal, Qt::DisplayRole),
                 QVariant(QStringLiteral("SNMPLocEdit")));
        QCOMPARE(ui.Cell(At(60), locationColumn), QStringLiteral("hall.7"));
        QVERIFY(ui.window.Model().HasPending());
        QTest::qWait(200);
        QVERIFY(Posts(unit).isEmpty());

        QSignalSpy ended(&ui.window, &SiteWindow::workEnded);
        QVERIFY(ui.window.ApplyAll());
        QVERIFY(ended.wait(kWorkBoundMs));
        QCOMPARE(Posts(unit).size(), 1);
        QVERIFY(Posts(unit).constFirst().contains("&S462=hall.7&"));
        QVERIFY(!ui.window.Model().HasPending());
        QCOMPARE(ui.Cell(At(60), SiteTableModel::kResultColumn),
                 QStringLiteral("Записан и проверен"));
        QCOMPARE(ui.Cell(At(61), SiteTableModel::kResultColumn), QStringLiteral("OK"));
    }

    // A cancel ends the read at once; the rows read are kept and no request follows.
    void cancelEndsTheReadKeepingItsRows()
    {
        std::vector<std::string> args;
        for (int host = 71; host <= 110; ++host)
            args.insert(args.end(), {"--address", At(host).toStdString(), "--fault",
                                     At(host).toStdString() + "=slow"});
        SimulatedUnit units({.address = At(70).toStdString(), .args = args, .timeout = "60"});
        QVERIFY(units.Ready());
        WindowUnderTest ui;
        QSignalSpy ended(&ui.window, &SiteWindow::workEnded);
        QVERIFY(ui.window.ReadTargets(At(70) + QStringLiteral("-") + At(110)));
        QTRY_VERIFY_WITH_TIMEOUT(ui.window.Model().rowCount() >= 1, kWorkBoundMs);
        QVERIFY(ui.window.findChild<QPushButton*>(QStringLiteral("CancelButton"))->isEnabled());
        const auto cancelled = std::chrono::steady_clock::now();
        QTest::mouseClick(ui.window.findChild<QPushButton*>(QStringLiteral("CancelButton")),
                          Qt::LeftButton);
        QVERIFY(ended.wait(kWorkBoundMs));
        QVERIFY(std::chrono::steady_clock::now() - cancelled < 1500ms);
        QVERIFY(!ui.window.Busy());
        // Every slow unit's read was under way: each keeps its row, marked as cut.
        QCOMPARE(ui.Cell(At(70), SiteTableModel::kResultColumn), QStringLiteral("OK"));
        QCOMPARE(ui.Cell(At(110), SiteTableModel::kResultColumn), QStringLiteral("Прервано"));
    }

    // Closing while writes run: the window stays until they have ended and are shown.
    void closeWaitsForTheWritesUnderWay()
    {
        SimulatedUnit unit({.address = At(80).toStdString(),
                            .settings = kHallSettings,
                            .args = {"--fault", At(80).toStdString() + "=slow"}});
        QVERIFY(unit.Ready());
        WindowUnderTest ui;
        ui.window.show();
        QVERIFY(ui.Read(At(80)));
        ui.SelectAll();
        QSignalSpy ended(&ui.window, &SiteWindow::workEnded);
        QVERIFY(ui.window.EditSelected({{"SNMPLocEdit", "hall.9"}}));
        QTRY_COMPARE_WITH_TIMEOUT(ui.Cell(At(80), SiteTableModel::kResultColumn),
                                  QStringLiteral("Запись..."), kWorkBoundMs);
        QVERIFY(!ui.window.close());
        QVERIFY(ui.window.isVisible());
        QVERIFY(ended.wait(kWorkBoundMs));
        QTRY_VERIFY_WITH_TIMEOUT(!ui.window.isVisible(), kWorkBoundMs);
        QCOMPARE(Posts(unit).size(), 1);
        QCOMPARE(ui.Cell(At(80), SiteTableModel::kResultColumn),
                 QStringLiteral("Записан и проверен"));
    }

    // A saved site read again tells what changed since and which units are gone.
    void savedSiteReadAgainShowsChanges()
    {
        SimulatedUnit kept({.address = At(90).toStdString(), .settings = kHallSettings});
        auto gone = std::make_unique<SimulatedUnit>(
            SimulatedUnit::Options{.address = At(91).toStdString(), .settings = kDoneSettings});
        QVERIFY(kept.Ready() && gone->Ready());
        const QString path = m_workDir.filePath(QStringLiteral("hall.velsite"));
        {
            WindowUnderTest ui;
            QVERIFY(ui.Read(At(90) + QStringLiteral(" ") + At(91)));
            QVERIFY(ui.window.SaveSite(path));
            ui.SelectAddress(At(90));
            QSignalSpy ended(&ui.window, &SiteWindow::workEnded);
            QVERIFY(ui.window.EditSelected({{"SNMPLocEdit", "hall.5"}}));
            QVERIFY(ended.wait(kWorkBoundMs));
        }
        gone.reset();

        WindowUnderTest ui;
        QSignalSpy ended(&ui.window, &SiteWindow::workEnded);
        QVERIFY(ui.window.OpenSite(path));
        QVERIFY(ended.wait(kWorkBoundMs));
        QVERIFY2(ui.Cell(At(90), SiteTableModel::kResultColumn)
                     .contains(QStringLiteral("SNMPLocEdit: hall.1 → hall.5")),
                 qPrintable(ui.Cell(At(90), SiteTableModel::kResultColumn)));
        QCOMPARE(ui.boxes.Shown().size(), 1);
        QVERIFY(ui.boxes.Shown().constFirst().text.contains(At(91)));

        // What is no site file is refused, and the table stays as it was.
        QFile bad(m_workDir.filePath(QStringLiteral("bad.velsite")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("address,mac\r\n");
        bad.close();
        QVERIFY(!ui.window.OpenSite(bad.fileName()));
        QCOMPARE(ui.boxes.Shown().size(), 2);
        QCOMPARE(ui.window.Model().rowCount(), 2);
    }

    // Return on a row connects the main window to its unit, through the main window's slot.
    void returnOpensTheUnitInTheMainWindow()
    {
        SimulatedUnit units({.address = At(100).toStdString(),
                             .settings = kHallSettings,
                             .args = {"--address", At(101).toStdString()}});
        QVERIFY(units.Ready());
        MainFormFixture main;
        main.form->show();
        WindowUnderTest ui;
        QObject::connect(&ui.window, &SiteWindow::openUnitRequested, main.form.get(),
                         &gui::TMainForm::OpenUnit);
        ui.window.show();
        QVERIFY(ui.Read(At(100) + QStringLiteral(" ") + At(101)));
        for (const QString& address : {At(101), At(100)}) {
            ui.SelectAddress(address);
            auto* table = ui.window.findChild<QTableView*>(QStringLiteral("SiteTable"));
            table->setFocus();
            QTest::keyClick(table, Qt::Key_Return);
            QTRY_VERIFY_WITH_TIMEOUT(main.form->IsConnected() &&
                                         main.form->IPAddressEdit()->text() == address,
                                     kWorkBoundMs);
        }
        QVERIFY(!main.form->ReadList().Empty());
    }

    // "Веб-страница" hands the unit's address to the browser.
    void webPageOpensTheUnitsAddress()
    {
        SimulatedUnit unit({.address = At(102).toStdString()});
        QVERIFY(unit.Ready());
        WindowUnderTest ui;
        QVERIFY(ui.Read(At(102)));
        UrlCatcher browser;
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &browser, "Open");
        ui.SelectAll();
        ui.window.findChild<QAction*>(QStringLiteral("WebPageAction"))->trigger();
        QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
        QCOMPARE(browser.opened, QList<QUrl>{QUrl(QStringLiteral("http://") + At(102) + u'/')});
    }

    // The window comes back with the size and column widths it was closed with.
    void remembersItsGeometryAndColumns()
    {
        int width = 0;
        {
            WindowUnderTest ui;
            ui.window.resize(900, 500);
            ui.window.show();
            auto* header =
                ui.window.findChild<QTableView*>(QStringLiteral("SiteTable"))->horizontalHeader();
            header->resizeSection(SiteTableModel::kNameColumn, 217);
            width = ui.window.width();
            QVERIFY(ui.window.close());
        }
        WindowUnderTest ui;
        ui.window.show();
        QCOMPARE(ui.window.width(), width);
        QCOMPARE(ui.window.findChild<QTableView*>(QStringLiteral("SiteTable"))
                     ->horizontalHeader()
                     ->sectionSize(SiteTableModel::kNameColumn),
                 217);
    }

private:
    // velctl with the test's password file; its stdout in printed when asked for.
    int RunVelctl(const QStringList& args, QByteArray* printed = nullptr)
    {
        QProcess velctl;
        velctl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        velctl.start(QString::fromStdString(ProgramPath("velctl")),
                     QStringList{QStringLiteral("--password-file"),
                                 m_workDir.filePath(QStringLiteral("password"))} +
                         args);
        if (!velctl.waitForFinished(kVelctlWaitMs))
            return -1;
        if (printed)
            *printed = velctl.readAllStandardOutput();
        return velctl.exitCode();
    }

    QTemporaryDir m_workDir;
};

} // namespace vel::test

QTEST_MAIN(vel::test::SiteWindowTests)
#include "site_window_tests.moc"
