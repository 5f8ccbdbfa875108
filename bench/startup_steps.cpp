// Where the configurator's start-up time goes, step by step, in one process: the
// application object, Qt's Russian texts, the password setting, the font database, the
// window font, the main window, the first frame, and the discovery window made later. Prints one
// "step ms" line per step, in the processor time of the GUI thread, so that a loaded machine does
// not blur the steps.
#include <ctime>
#include <iostream>
#include <memory>

#include <QApplication>
#include <QFontDatabase>
#include <QTimer>

#include "app/configurator.h"
#include "gui/window_font.h"

namespace {

double ThreadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    double last = ThreadCpuMs();
    const auto step = [&](const char* name) {
        const double now = ThreadCpuMs();
        std::cout << name << ' ' << now - last << '\n';
        last = now;
    };
    QApplication application(argc, argv);
    step("application");
    vel::app::SetApplicationIdentity();
    vel::app::QtTranslations translations;
    step("translations");
    vel::gui::DevicePasswordSetting password;
    step("password_setting");
    (void)QFontDatabase::families();
    step("font_database");
    (void)vel::gui::WindowFont();
    step("window_font");
    vel::gui::TMainForm mainForm(password);
    step("main_window");
    mainForm.show();
    step("show");
    // The program makes the discovery window at the first search; timed here after the frame.
    std::unique_ptr<vel::gui::TDiscoverForm> discoverForm;
    QTimer::singleShot(0, &application, [&] {
        step("first_frame");
        discoverForm = std::make_unique<vel::gui::TDiscoverForm>(mainForm);
        step("discovery_window_later");
        QCoreApplication::quit();
    });
    return QApplication::exec();
}
