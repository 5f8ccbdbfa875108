#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace vel::test {

// A simulated unit (velsim) running in one lab namespace; killed when destroyed.
class LabUnit {
public:
    enum class Priority { Normal, Background };

    // args are velsim's own options; a password file and a time-out are added. A name
    // given as bytes reaches velsim unchanged, also when it is not valid UTF-8. A unit in the
    // background leaves the processor to the window under test, as a real unit would.
    LabUnit(const QString& netns, const QStringList& args, const QString& passwordFile,
            const std::optional<QByteArray>& nameBytes = std::nullopt,
            Priority priority = Priority::Normal);
    ~LabUnit();
    LabUnit(const LabUnit&) = delete;
    LabUnit& operator=(const LabUnit&) = delete;

    // Waits (bounded) for "velsim: ready"; false with velsim's output in why otherwise.
    [[nodiscard]] bool WaitReady(int timeoutMs, QString& why);

private:
    QProcess m_process;
    QByteArray m_output;
};

} // namespace vel::test
