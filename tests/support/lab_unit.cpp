/*
 * Runs velsim inside a lab namespace as a child process and watches what it prints for the ready
 * line. The constructor puts the command together and starts it without waiting for the result, so
 * callers go through WaitReady before they rely on the unit. The destructor kills a process that
 * is still there.
 */
#include "lab_unit.h"

#include <QDeadlineTimer>

namespace vel::test {
namespace {

constexpr int kUnitTimeoutSeconds = 120;

} // namespace

LabUnit::LabUnit(const QString& netns, const QStringList& args, const QString& passwordFile,
                 const std::optional<QByteArray>& nameBytes, Priority priority)
{
    const QString velsim = qEnvironmentVariable("VEL_BIN_DIR") + QStringLiteral("/velsim");
    QStringList command{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                        netns};
    if (priority == Priority::Background) {
        command << QStringLiteral("nice") << QStringLiteral("-n19");
    }
    command << velsim;
    command << args << QStringLiteral("--password-file") << passwordFile
            << QStringLiteral("--timeout") << QString::number(kUnitTimeoutSeconds);
    // With stderr merged in, the text WaitReady hands back in why also holds velsim's error
    // messages.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (nameBytes) {
        // Arguments pass through QString; bash hands the bytes over as they are.
        m_process.setProgram(QStringLiteral("bash"));
        // The second "bash" becomes $0, so "$@" begins at ip; exec replaces the shell, so kill()
        // does not stop at a bash parent.
        m_process.setArguments(QStringList{QStringLiteral("-c"),
                                           QStringLiteral("exec \"$@\" --name \"$VEL_UNIT_NAME\""),
                                           QStringLiteral("bash")} +
                               command);
        // The child inherits the environment as it is at start().
        qputenv("VEL_UNIT_NAME", *nameBytes);
        m_process.start();
        // Unset again so that children started later do not inherit the name.
        qunsetenv("VEL_UNIT_NAME");
    } else {
        m_process.setProgram(command.takeFirst());
        m_process.setArguments(command);
        m_process.start();
    }
}

LabUnit::~LabUnit()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool LabUnit::WaitReady(int timeoutMs, QString& why)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The whole output so far is searched, so a ready line split over two reads is still found.
    while (!m_output.contains("velsim: ready\n")) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_output += m_process.readAll();
            why = QStringLiteral("velsim not ready: ") + QString::fromLocal8Bit(m_output);
            return false;
        }
        // At least 1 ms, since a negative time would wait without limit.
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        m_output += m_process.readAll();
    }
    return true;
}

} // namespace vel::test
