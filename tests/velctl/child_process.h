#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs the project's programs as child processes, every wait bounded in time.
namespace vel::test {

struct ProcessResult {
    int exitCode = -1; // -1 when the program did not end in time or died of a signal
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments, feeding no input, and collects its output. started, when
// given, gets the child's id at once (to signal it while its output is collected).
[[nodiscard]] ProcessResult RunProcess(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds timeout,
                                       const std::function<void(pid_t)>& started = {});

// A program left running while a test talks to it; ended with SIGTERM (then SIGKILL) when
// the object goes.
class BackgroundProcess {
public:
    explicit BackgroundProcess(const std::vector<std::string>& argv);
    ~BackgroundProcess();
    BackgroundProcess(const BackgroundProcess&) = delete;
    BackgroundProcess& operator=(const BackgroundProcess&) = delete;

    // Waits until the program printed this line on stdout; false when it did not in time.
    [[nodiscard]] bool WaitForLine(const std::string& line, std::chrono::milliseconds timeout);
    [[nodiscard]] const std::string& Output() const { return m_out; }

private:
    pid_t m_pid = -1;
    int m_stdout = -1;
    std::string m_out;
};

} // namespace vel::test
