// Saves pictures of the main window: disconnected, connected to a terminal unit with the
// extended options, connected to a central unit; and of the discovery window listing units,
// two of them on one address (rows added as the listener hands them over; nothing is sent).
// Usage: main_form_screenshots OUTPUT_DIR
#include <cstdio>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "core/discovery_answer.h"
#include "gui/discover_form.h"
#include "gui/main_form_fixture.h"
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
    return 0;
}
