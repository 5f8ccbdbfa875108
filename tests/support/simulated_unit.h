#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace vel::test {

// The real velsim binary serving one unit on a loopback address, for the window's tests.
class SimulatedUnit {
public:
    struct Options {
        QString address;
        QString kind = QStringLiteral("terminal");
        QByteArray password = "secret12";
        QStringList settings = {};    // --set NAME=VALUE
        QByteArray settingsFile = {}; // raw "NAME=VALUE" lines, byte for byte
    };

    explicit SimulatedUnit(const Options& options);
    ~SimulatedUnit();
    SimulatedUnit(const SimulatedUnit&) = delete;
    SimulatedUnit& operator=(const SimulatedUnit&) = delete;

    // True once the unit has said it is ready (waits at most a few seconds).
    [[nodiscard]] bool Ready() const { return m_ready; }
    // The bodies of the form posts it received, in order.
    [[nodiscard]] QList<QByteArray> Posts() const;
    // Ends the unit; its address then refuses connections.
    void Stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_ready = false;
};

} // namespace vel::test
