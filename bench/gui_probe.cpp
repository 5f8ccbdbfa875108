// Drives the configurator as an operator would and reports what the release figures need:
//   gui_probe connect ADDRESS PASSWORD_FILE
//       resident memory after a connect, and the longest time the GUI thread was busy
//       with one event while connecting (the read-out's hand-back and the fill)
//   gui_probe search
//       the longest time the GUI thread was busy with one event during a search, and the
//       number of units listed (run it only inside a private lab network)
//   gui_probe site PASSWORD_FILE
//       the longest time the GUI thread was busy with one event while the site window
//       searches and reads every unit that answered, and the rows it shows (run it only
//       inside a private lab network)
#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>

#include "app/configurator.h"
#include "gui/message_boxes.h"
#include "gui/password_dialog.h"
#include "gui/site/site_table_model.h"
#include "resident_memory.h"

namespace {

using Clock = std::chrono::steady_clock;

// Times every event the GUI thread handles at the top level; a nested event counts as part
// of the one that is running.
class BusyMeter : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        const auto start = Clock::now();
        const bool handled = QApplication::notify(receiver, event);
        const auto busy = Clock::now() - start;
        --m_depth;
        if (m_armed && busy > m_longest) {
            m_longest = busy;
            m_longestWhat = std::string(receiver->metaObject()->className()) + " event " +
                            std::to_string(static_cast<int>(event->type()));
        }
        return handled;
    }

    void Arm()
    {
        m_longest = {};
        m_armed = true;
    }
    // The receiver and event type of the longest event.
    [[nodiscard]] const std::string& LongestWhat() const { return m_longestWhat; }
    [[nodiscard]] double LongestMs() const
    {
        return std::chrono::duration<double, std::milli>(m_longest).count();
    }

private:
    int m_depth = 0;
    bool m_armed = false;
    Clock::duration m_longest{};
    std::string m_longestWhat;
};

// Runs the event loop until done() holds or the time is up.
bool WaitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    return done();
}

void Settle(int ms)
{
    WaitFor([] { return false; }, ms);
}

std::string FirstLine(const char* path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

int Connect(BusyMeter& application, vel::app::Configurator& configurator, const char* address,
            const char* passwordFile)
{
    const std::string password = FirstLine(passwordFile);
    // The operator's answers: the password when asked, and any box (such as "the password is
    // kept for this session only" where no credential store runs) closed at once.
    vel::gui::PasswordDialogAnswers answers;
    answers.next.emplace_back(QString::fromStdString(password));
    vel::gui::MessageBoxRecorder boxes;

    vel::gui::TMainForm& form = configurator.MainForm();
    form.IPAddressEdit()->setText(QString::fromLatin1(address));
    Settle(300);
    std::cout << "rss_before_connect_kib " << vel::bench::ResidentMemoryKiB() << "\n";
    application.Arm();
    form.ConDisconButton()->click();
    if (!WaitFor([&] { return form.IsConnected(); }, 15000)) {
        std::cerr << "gui_probe: no connection to " << address << "\n";
        for (const QString& text : boxes.Texts())
            std::cerr << "gui_probe: " << text.toStdString() << "\n";
        return 1;
    }
    Settle(500);
    std::cout << "connect_busy_ms " << application.LongestMs() << "\n";
    std::cout << "rss_kib " << vel::bench::ResidentMemoryKiB() << "\n";
    return 0;
}

int Search(BusyMeter& application, vel::app::Configurator& configurator)
{
    auto* list =
        configurator.DiscoverForm().findChild<QTreeWidget*>(QStringLiteral("DevicesListView"));
    auto* discover =
        configurator.MainForm().findChild<QPushButton*>(QStringLiteral("DiscoverButton"));
    Settle(300);
    application.Arm();
    discover->click();
    Settle(3000);
    std::cout << "search_busy_ms " << application.LongestMs() << "\n";
    std::cout << "units_listed " << list->topLevelItemCount() << "\n";
    return 0;
}

int Site(BusyMeter& application, vel::app::Configurator& configurator, const char* passwordFile)
{
    vel::gui::PasswordDialogAnswers answers;
    answers.next.emplace_back(QString::fromStdString(FirstLine(passwordFile)));
    vel::gui::MessageBoxRecorder boxes;
    vel::gui::SiteWindow& window = configurator.SiteWindow();
    window.show();
    bool ended = false;
    QObject::connect(&window, &vel::gui::SiteWindow::workEnded, [&ended] { ended = true; });
    Settle(300);
    application.Arm();
    window.SearchAndRead();
    if (!WaitFor([&] { return ended && !window.Busy(); }, 300000)) {
        std::cerr << "gui_probe: the site window did not finish its read\n";
        return 1;
    }
    std::cout << "site_busy_ms " << application.LongestMs() << "\n";
    std::cout << "site_busy_event " << application.LongestWhat() << "\n";
    std::cout << "site_rows " << window.Model().rowCount() << "\n";
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    BusyMeter application(argc, argv);
    vel::app::SetApplicationIdentity();
    vel::app::Configurator configurator;
    configurator.Show();
    if (argc == 4 && std::strcmp(argv[1], "connect") == 0)
        return Connect(application, configurator, argv[2], argv[3]);
    if (argc == 2 && std::strcmp(argv[1], "search") == 0)
        return Search(application, configurator);
    if (argc == 3 && std::strcmp(argv[1], "site") == 0)
        return Site(application, configurator, argv[2]);
    std::cerr << "usage: gui_probe connect ADDRESS PASSWORD_FILE | gui_probe search | "
                 "gui_probe site PASSWORD_FILE\n";
    return 64;
}
