// The window and velctl write a unit back with the same bytes: both fill the fields one way,
// trimming where the window's rules trim, on the unit's raw bytes.
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "gui/main_form_fixture.h"
#include "support/child_process.h"
#include "support/simulated_unit.h"

namespace vel::test {
namespace {

constexpr int kWriteWaitMs = 15'000;
constexpr int kVelctlWaitMs = 20'000;

QString NextAddress()
{
    static int host = 40;
    return QStringLiteral("127.0.71.%1").arg(host++);
}

} // namespace

class MainFormSameBytesTests : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_workDir.isValid() && QDir::setCurrent(m_workDir.path()));
        QFile password(m_workDir.filePath(QStringLiteral("password")));
        QVERIFY(password.open(QIODevice::WriteOnly));
        password.write(QByteArray(kUnitPassword) + '\n');
    }

    void windowAndVelctlPostTheSameBody_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QByteArrayList>("written");
        QTest::newRow("padded name and location")
            << QByteArray("S98= unit_1 \nS462=\thall \n")
            << QByteArrayList{"&S98=unit%5F1&S444=unit%5F1&S462=hall&"};
        QTest::newRow("padded mask and DNS octets")
            << QByteArray("N8B0= 255\nB64= 8\nB65=8\nB66=8\nB67=8 \n")
            << QByteArrayList{"&N8B0=255&", "&B64=8&B65=8&B66=8&B67=8&"};
        // A name the window shows red is not written at all (the apply tests), so the names
        // here are ones both writers send.
        QTest::newRow("line ends of CR LF, blanks at both ends")
            << QByteArray("S98= unit-2\r\nS462=\tfloor.2,hall_1 \r\n")
            << QByteArrayList{"&S98=unit-2&S444=unit-2&S462=floor.2,hall%5F1&"};
    }

    // Each writer gets a unit of its own: a unit takes what it is written.
    void windowAndVelctlPostTheSameBody()
    {
        QFETCH(QByteArray, settings);
        QFETCH(QByteArrayList, written);
        const QString windowAddress = NextAddress();
        const QString velctlAddress = NextAddress();
        SimulatedUnit windowUnit(
            {.address = windowAddress.toStdString(), .settingsFile = settings.toStdString()});
        SimulatedUnit velctlUnit(
            {.address = velctlAddress.toStdString(), .settingsFile = settings.toStdString()});
        QVERIFY(windowUnit.Ready() && velctlUnit.Ready());

        MainFormFixture window;
        QVERIFY(window.Connect(windowAddress));
        QTest::mouseClick(window.Find<QPushButton>("ApplyButton"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(Posts(windowUnit).size(), 1, kWriteWaitMs);

        QProcess velctl;
        velctl.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        velctl.start(QString::fromStdString(ProgramPath("velctl")),
                     {QStringLiteral("--password-file"),
                      m_workDir.filePath(QStringLiteral("password")), QStringLiteral("apply"),
                      velctlAddress});
        QVERIFY(velctl.waitForFinished(kVelctlWaitMs));
        QCOMPARE(velctl.exitCode(), 0);
        QCOMPARE(Posts(velctlUnit).size(), 1);

        const QByteArray fromWindow = Posts(windowUnit).constFirst();
        QCOMPARE(Posts(velctlUnit).constFirst(), fromWindow);
        for (const QByteArray& part : written)
            QVERIFY2(fromWindow.contains(part), (part + " in " + fromWindow).constData());
    }

private:
    QTemporaryDir m_workDir;
};

} // namespace vel::test

QTEST_MAIN(vel::test::MainFormSameBytesTests)
#include "main_form_same_bytes_tests.moc"
