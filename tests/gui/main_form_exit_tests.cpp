// The program ends at once when its window is closed during a read-out, even though the
// read-out's thread is still waiting for the unit inside the HTTP client. The test starts
// itself as a second process that closes the window mid-read and ends the way the
// application does.
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "main_form_fixture.h"
#include "support/loopback_http_server.h"

namespace vel::test {
namespace {

constexpr char kScenario[] = "--close-during-read-out";
const QString kAddress = QStringLiteral("127.0.66.240");
constexpr int kPageDelayMs = 8000;

// The second process: connect, close the window while the unit is still answering, leave
// main as the application does.
int CloseDuringReadOut()
{
    QTemporaryDir workDir;
    QDir::setCurrent(workDir.path());
    QApplication::setQuitOnLastWindowClosed(false);
    MainFormFixture window;
    QObject::connect(window.form.get(), &TMainForm::Closed, qApp, &QApplication::quit);
    window.form->show();
    window.form->IPAddressEdit()->setText(kAddress);
    window.form->ConDisconButton()->click();
    QTimer::singleShot(500, window.form.get(), [&window] { window.form->close(); });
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
    QApplication application(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], vel::test::kScenario) == 0)
        return vel::test::CloseDuringReadOut();
    vel::test::MainFormExitTests tests;
    return QTest::qExec(&tests, argc, argv);
}

#include "main_form_exit_tests.moc"
