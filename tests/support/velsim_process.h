#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace vel::test {

// The real velsim binary in a child process, its stdout and stderr read together.
// Every wait is bounded; the destructor kills a process that is still running.
class VelsimProcess {
public:
    explicit VelsimProcess(const std::vector<std::string>& args);
    ~VelsimProcess();
    VelsimProcess(const VelsimProcess&) = delete;
    VelsimProcess& operator=(const VelsimProcess&) = delete;

    // True once "velsim: ready" was printed; false when it ended or the time ran out first.
    [[nodiscard]] bool WaitReady(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // The exit code (-1 after a signal), or nullopt when it still runs after the timeout.
    [[nodiscard]] std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    void Signal(int signal);

    [[nodiscard]] const std::string& Output() const { return m_output; }

private:
    // Reads what is there until the deadline or the end of the output; false at the end.
    bool ReadUntil(std::chrono::steady_clock::time_point deadline, const std::string& wanted);

    pid_t m_pid = -1;
    int m_fd = -1;
    bool m_ended = false;
    std::optional<int> m_exitCode;
    std::string m_output;
};

} // namespace vel::test
