// Saves pictures of the main window: disconnected, connected to a terminal unit with the
// extended options, connected to a central unit; of the discovery window listing units,
// two of them on one address (rows added as the listener hands them over; nothing is sent);
// and of the site window: a table read from a range, the bulk edit of three units and the
// table with their outcomes.
// Usage: main_form_screenshots OUTPUT_DIR
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include "core/discovery_answer.h"
#include "gui/discover_form.h"
#include "gui/main_form_fixture.h"
#include "gui/site/bulk_edit_dialog.h"
#include "gui/site/site_table_model.h"
#include "gui/site/site_window.h"
#include "support/simulated_unit.h"

namespace {

bool Save(QWidget& window, const QDir& directory, const char* name)
{
    QTest::qWait(200); // let pending paints and geometry changes land
    const QString path = directory.filePath(QString::fromLatin1(name));
    if (window.grab().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    return false;
}

// Reads a site of simulated units on 127.0.70.210 to .217 and shows it.
bool SaveSiteWindow(vel::test::MainFormFixture& fixture, const QDir& output)
{
    const char* names[] = {"hall-1", "hall-2", "foyer", "stage-l", "stage-r", "bar"};
    std::vector<std::unique_ptr<vel::test::SimulatedUnit>> units;
    for (int i = 0; i < 6; ++i)
        units.push_back(
            std::make_unique<vel::test::SimulatedUnit>(vel::test::SimulatedUnit::Options{
                .address = "127.0.70." + std::to_string(210 + i),
                .settings = {std::string("S98=") + names[i], "S462=hall.1"}}));
    units.push_back(std::make_unique<vel::test::SimulatedUnit>(
        vel::test::SimulatedUnit::Options{.address = "127.0.70.216", .kind = "central"}));
    for (const auto& unit : units) {
        if (!unit->Ready())
            return false;
    }
    vel::gui::SiteWindow site(fixture.devicePassword);
    site.resize(1100, 420);
    site.show();
    QSignalSpy ended(&site, &vel::gui::SiteWindow::workEnded);
    if (!site.ReadTargets(QStringLiteral("127.0.70.210-127.0.70.220")) || !ended.wait(30000))
        return false;
    auto* table = site.findChild<QTableView*>(QStringLiteral("SiteTable"));
    table->resizeColumnsToContents();
    for (int row = 0; row < 3; ++row)
        table->selectionModel()->select(table->model()->index(row, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    if (!Save(site, output, "site-table.png"))
        return false;

    const std::unique_ptr<vel::gui::BulkEditDialog> edit = site.MakeEditDialog();
    if (!edit)
        return false;
    vel::gui::BulkEditDialog& dialog = *edit;
    dialog.SetValue("SNMPLocEdit", "hall.2");
    dialog.SetValue("VolumeEdit", "60");
    dialog.show();
    if (!Save(dialog, output, "site-bulk-edit.png"))
        return false;
    const std::vector<vel::gui::FieldValue> edits = dialog.Edits();
    dialog.hide();
    if (!site.EditSelected(edits) || !ended.wait(30000))
        return false;
    table->resizeColumnsToContents();
    return Save(site, output, "site-after-edit.png");
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Конфигуратор ВЕЛ-500 IP"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: main_form_screenshots OUTPUT_DIR\n");
        return 64;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    // The window writes its "tst" file where it runs.
    QTemporaryDir workDir;
    QDir::setCurrent(workDir.path());

    vel::test::SimulatedUnit terminal({.address = "127.0.70.200"});
    vel::test::SimulatedUnit central({.address = "127.0.70.201", .kind = "central"});
    if (!terminal.Ready() || !central.Ready()) {
        std::fprintf(stderr, "the simulated units did not start\n");
        return 1;
    }

    vel::test::MainFormFixture window;
    window.form->show();
    if (!Save(*window.form, output, "main-disconnected.png"))
        return 1;

    if (!window.Connect(QStringLiteral("127.0.70.200")))
        return 1;
    window.Find<QCheckBox>("AdditSetCheckBox")->setChecked(true);
    if (!Save(*window.form, output, "main-terminal-extended.png"))
        return 1;

    window.form->ConDisconButton()->click();
    window.Find<QCheckBox>("AdditSetCheckBox")->setChecked(false);
    if (!window.Connect(QStringLiteral("127.0.70.201")))
        return 1;
    if (!Save(*window.form, output, "main-central.png"))
        return 1;

    vel::gui::TDiscoverForm discover(*window.form);
    discover.show();
    const vel::core::TCEVELDevice units[] = {
        {"00:1A:2B:00:00:01", "192.168.0.50", "ВЕЛ-500 ТН", "01.6A", "hall-1"},
        {"00:1A:2B:00:00:02", "192.168.0.51", "ВЕЛ-500 ГЛ", "01.6A", "studio"},
        {"00:1A:2B:00:00:03", "192.168.0.52", "ВЕЛ-500 ТН", "01.6A", "hall-2"},
        {"00:1A:2B:00:00:04", "192.168.0.52", "ВЕЛ-500 ТН", "01.6A", "hall-3"},
    };
    for (const vel::core::TCEVELDevice& unit : units)
        discover.AddDevice(unit);
    if (!Save(discover, output, "discover-shared-address.png"))
        return 1;
    discover.hide();
    return SaveSiteWindow(window, output) ? 0 : 1;
}
