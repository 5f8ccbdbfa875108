#include "simulated_unit.h"

#include <QDeadlineTimer>
#include <QFile>

namespace vel::test {
namespace {

constexpr int kReadyWaitMs = 10'000;
// Every unit ends by itself even when a test run is killed.
const QString kLifetimeSeconds = QStringLiteral("120");

bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

SimulatedUnit::SimulatedUnit(const Options& options)
{
    const QString passwordFile = m_dir.filePath(QStringLiteral("password"));
    if (!WriteFile(passwordFile, options.password + '\n'))
        return;
    QStringList args = {QStringLiteral("--address"),       options.address,
                        QStringLiteral("--kind"),          options.kind,
                        QStringLiteral("--password-file"), passwordFile,
                        QStringLiteral("--post-log"),      m_dir.filePath(QStringLiteral("posts")),
                        QStringLiteral("--timeout"),       kLifetimeSeconds};
    if (!options.settingsFile.isEmpty()) {
        const QString settingsFile = m_dir.filePath(QStringLiteral("settings"));
        if (!WriteFile(settingsFile, options.settingsFile))
            return;
        args << QStringLiteral("--settings-file") << settingsFile;
    }
    for (const QString& setting : options.settings)
        args << QStringLiteral("--set") << setting;
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(qEnvironmentVariable("VEL_BIN_DIR") + QStringLiteral("/velsim"), args);
    QDeadlineTimer deadline(kReadyWaitMs);
    QByteArray output;
    while (!deadline.hasExpired() && m_process.state() != QProcess::NotRunning) {
        m_process.waitForReadyRead(static_cast<int>(deadline.remainingTime()));
        output += m_process.readAllStandardOutput();
        if (output.contains("velsim: ready")) {
            m_ready = true;
            return;
        }
    }
}

SimulatedUnit::~SimulatedUnit()
{
    Stop();
}

QList<QByteArray> SimulatedUnit::Posts() const
{
    QFile file(m_dir.filePath(QStringLiteral("posts")));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QByteArray> posts = file.readAll().split('\n');
    posts.removeLast(); // each body ends with a line feed
    return posts;
}

void SimulatedUnit::Stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

} // namespace vel::test
