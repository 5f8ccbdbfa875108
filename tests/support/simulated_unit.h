#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"

// The one way tests start a simulated unit: the real velsim binary in a child process, with
// its password, settings and post log in a directory of its own.
namespace vel::test {

class SimulatedUnit {
public:
    struct Options {
        std::string address = {};      // --address; empty: none given
        std::string kind = "terminal"; // --kind; empty: none given
        std::string password = "secret12";
        std::vector<std::string> settings = {}; // --set NAME=VALUE
        std::string settingsFile = {};          // raw "NAME=VALUE" lines, byte for byte
        std::vector<std::string> args = {};     // further velsim options, as they are
        std::string netns = {};                 // a lab namespace to run in ("ip netns exec")
        bool postLog = true;                    // --post-log in the unit's directory (see Posts)
        std::string timeout = "120"; // seconds; every unit ends by itself even when a run is killed
    };

    // Starts velsim and waits (bounded) until it says it is ready.
    explicit SimulatedUnit(const Options& options,
                           std::chrono::milliseconds readyWait = std::chrono::seconds(10));
    ~SimulatedUnit();
    SimulatedUnit(const SimulatedUnit&) = delete;
    SimulatedUnit& operator=(const SimulatedUnit&) = delete;

    // True once the unit has said it is ready.
    [[nodiscard]] bool Ready() const { return m_ready; }
    // The bodies of the form posts it received, in order.
    [[nodiscard]] std::vector<std::string> Posts() const;
    [[nodiscard]] const std::filesystem::path& PostLog() const { return m_postLog; }
    // What velsim printed, stdout and stderr together.
    [[nodiscard]] std::string Output() const { return m_process->Output(); }
    // Ends the unit; its address then refuses connections.
    void Stop() { m_process->Stop(); }
    [[nodiscard]] ChildProcess& Process() { return *m_process; }

private:
    std::filesystem::path m_dir;
    std::filesystem::path m_postLog;
    std::optional<ChildProcess> m_process;
    bool m_ready = false;
};

// The line velsim prints once it serves.
inline constexpr std::string_view kVelsimReady = "velsim: ready\n";

} // namespace vel::test
