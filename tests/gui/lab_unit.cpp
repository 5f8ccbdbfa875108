/*
 * Starts velsim processes inside the network namespaces of a lab and reports when they are up.
 * ReadLabLayout takes the lab's prefix and state directory from the environment and turns the bash
 * arrays in its .env file into two lists matched by index. A LabUnit launches its process in the
 * constructor, WaitReady gathers the output until the ready line appears, and the destructor ends
 * a process that still runs. Expected failures come back as text in the why argument.
 */
#include "lab_units.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRegularExpression>

namespace vel::test {
namespace {

constexpr int kUnitTimeoutSeconds = 120;

// The words of a bash array assignment such as LAB_UNIT_IP=(10.77.1.2 10.77.1.3).
QStringList ArrayValue(const QString& state, const QString& name)
{
    // The name goes into the pattern unescaped, so it must hold no regex characters.
    // MultilineOption lets ^ and $ match at each line of the file, not just at its ends.
    const QRegularExpression line(QStringLiteral("^%1=\\((.*)\\)$").arg(name),
                                  QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(state);
    // A missing name and an empty array both give an empty list.
    return match.hasMatch() ? match.captured(1).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                            : QStringList();
}

} // namespace

std::optional<LabLayout> ReadLabLayout(QString& why)
{
    const QString prefix = qEnvironmentVariable("LAB_PREFIX");
    const QString stateDir = qEnvironmentVariable("LAB_STATE_DIR");
    if (prefix.isEmpty() || stateDir.isEmpty()) {
        why = QStringLiteral("LAB_PREFIX and LAB_STATE_DIR name the lab; run through CTest");
        return std::nullopt;
    }
    QFile file(stateDir + QLatin1Char('/') + prefix + QStringLiteral(".env"));
    if (!file.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("no lab state in ") + file.fileName();
        return std::nullopt;
    }
    const QString state = QString::fromUtf8(file.readAll());
    LabLayout layout{prefix, ArrayValue(state, QStringLiteral("LAB_UNIT_NS")),
                     ArrayValue(state, QStringLiteral("LAB_UNIT_IP"))};
    // Namespace i belongs to address i, so lists of unequal length are refused along with empty
    // ones.
    if (layout.unitAddresses.isEmpty() ||
        layout.unitNamespaces.size() != layout.unitAddresses.size()) {
        why = QStringLiteral("unreadable lab state in ") + file.fileName();
        return std::nullopt;
    }
    return layout;
}

LabUnit::LabUnit(const QString& netns, const QStringList& args, const QString& passwordFile,
                 const std::optional<QByteArray>& nameBytes, Priority priority)
{
    const QString velsim = qEnvironmentVariable("VEL_BIN_DIR") + QStringLiteral("/velsim");
    QStringList command{QStringLiteral("ip"), QStringLiteral("netns"), QStringLiteral("exec"),
                        netns};
    // nice has to stand after the namespace and before velsim, because each of these commands runs
    // the words that follow it.
    if (priority == Priority::Background) {
        command << QStringLiteral("nice") << QStringLiteral("-n19");
    }
    command << velsim;
    command << args << QStringLiteral("--password-file") << passwordFile
            << QStringLiteral("--timeout") << QString::number(kUnitTimeoutSeconds);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    if (nameBytes) {
        // Arguments pass through QString; bash hands the bytes over as they are.
        m_process.setProgram(QStringLiteral("bash"));
        // After -c and the script, bash takes the next word as $0. The extra "bash" fills that
        // place, so "$@" starts at ip and not one word later. exec replaces the shell, leaving no
        // shell between QProcess and the command.
        m_process.setArguments(QStringList{QStringLiteral("-c"),
                                           QStringLiteral("exec \"$@\" --name \"$VEL_UNIT_NAME\""),
                                           QStringLiteral("bash")} +
                               command);
        // The child inherits the environment as it is at start().
        qputenv("VEL_UNIT_NAME", *nameBytes);
        m_process.start();
        // Removed again so that processes started later do not inherit this name.
        qunsetenv("VEL_UNIT_NAME");
    } else {
        // takeFirst removes ip from the list, and what remains is exactly its arguments.
        m_process.setProgram(command.takeFirst());
        m_process.setArguments(command);
        m_process.start();
    }
}

LabUnit::~LabUnit()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        // kill() returns without waiting for the process to end; this wait is limited to five
        // seconds.
        m_process.waitForFinished(5000);
    }
}

bool LabUnit::WaitReady(int timeoutMs, QString& why)
{
    const QDeadlineTimer deadline(timeoutMs);
    // The output is kept between reads and calls, so a ready line that arrives in two pieces is
    // still found, and a second call after success returns at once.
    while (!m_output.contains("velsim: ready\n")) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            m_output += m_process.readAll();
            why = QStringLiteral("velsim not ready: ") + QString::fromLocal8Bit(m_output);
            return false;
        }
        // At least one millisecond is passed, since a negative timeout would wait without end.
        m_process.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
        m_output += m_process.readAll();
    }
    return true;
}

} // namespace vel::test
