// The program ends at once when its window is closed during a read-out, even though the
// read-out's thread is still waiting for the unit inside the HTTP client. The test starts
// itself as a second process that closes the window mid-read and ends the way the
// application does; that process fails when its end, to the last static, lags the close.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "gui/main_form_fixture.h"
#include "support/loopback_http_server.h"

namespace vel::test {
namespace {

constexpr char kScenario[] = "--close-during-read-out";
const QString kAddress = QStringLiteral("127.0.69.240");
constexpr int kPageDelayMs = 4000;
// From the close to the process's last exit handler; lingering shows as whole seconds.
constexpr std::chrono::milliseconds kEndLimit{1000};
constexpr int kEndedLate = 3;

std::chrono::steady_clock::time_point g_closedAt;

void CheckEndAfterClose()
{
    if (std::chrono::steady_clock::now() - g_closedAt > kEndLimit)
        std::_Exit(kEndedLate);
}

// The second process: connect, close the window while the unit is still answering, leave
// main as the application does.
int CloseDuringReadOut()
{
    QTemporaryDir workDir;
    QDir::setCurrent(workDir.path());
    QApplication::setQuitOnLastWindowClosed(false);
    MainFormFixture window;
    QObject::connect(window.form.get(), &vel::gui::TMainForm::Closed, qApp, &QApplication::quit);
    window.form->show();
    window.form->IPAddressEdit()->setText(kAddress);
    window.form->ConDisconButton()->click();
    QTimer::singleShot(500, window.form.get(), [&window] {
        g_closedAt = std::chrono::steady_clock::now();
        window.form->close();
    });
    return QApplication::exec();
}

} // namespace

class MainFormExitTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void programEndsAtOnceDuringAReadOut()
    {
        std::atomic<bool> pageAsked{false};
        LoopbackHttpServer slowUnit(
            kAddress.toStdString(), 65480,
            UnitPages("Basic " +
                          QByteArray(":" + QByteArray(kUnitPassword)).toBase64().toStdString(),
                      {{"/uiadvanced.html", "<html></html>"}}, [&](const std::string&) {
                          pageAsked = true;
                          std::this_thread::sleep_for(std::chrono::milliseconds(kPageDelayMs));
                      }));
        QVERIFY(slowUnit.Bound());
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        QElapsedTimer elapsed;
        elapsed.start();
        program.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kScenario)});
        QVERIFY(program.waitForFinished(kPageDelayMs + 5000));
        QVERIFY(pageAsked);
        QVERIFY2(elapsed.elapsed() < kPageDelayMs, "the program waited for the read-out");
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
    }
};

} // namespace vel::test

int main(int argc, char* argv[])
{
    const bool scenario = argc == 2 && std::strcmp(argv[1], vel::test::kScenario) == 0;
    // Registered first, so it runs after everything else the process tears down.
    if (scenario)
        std::atexit(vel::test::CheckEndAfterClose);
    QApplication application(argc, argv);
    if (scenario)
        return vel::test::CloseDuringReadOut();
    vel::test::MainFormExitTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "main_form_exit_tests.moc"
