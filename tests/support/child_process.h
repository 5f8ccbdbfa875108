#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

// The project's programs run as child processes: started with posix_spawn (nothing runs in
// the child between fork and exec, which a threaded test process needs), input from
// /dev/null, every wait bounded in time.
namespace vel::test {

// The path of one of the project's executables in the build tree ("velsim", "velctl").
[[nodiscard]] std::string ProgramPath(std::string_view name);

struct ProcessResult {
    int exitCode = -1; // -1 when the program did not end in time or died of a signal
    std::string out;
    std::string err;
};

// Runs argv[0] with the arguments and collects its output; killed when it outlives limit.
// started, when given, gets the child's id at once (to signal it while its output is read).
[[nodiscard]] ProcessResult RunProcess(const std::vector<std::string>& argv,
                                       std::chrono::milliseconds limit,
                                       const std::function<void(pid_t)>& started = {});

// A program left running while a test talks to it. Its stdout and stderr are read together,
// all the time, so that it never blocks on a full pipe. The destructor ends it with SIGTERM
// (SIGKILL after five seconds).
class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Waits until the program printed this text; false when it ended or the time ran out first.
    [[nodiscard]] bool WaitForOutput(std::string_view text, std::chrono::milliseconds timeout);
    // The exit code (-1 after a signal), or nullopt when it still runs after the timeout.
    [[nodiscard]] std::optional<int> WaitExit(std::chrono::milliseconds timeout);
    void Signal(int signal);
    // Ends the program (SIGTERM, then SIGKILL) and waits for it.
    void Stop();
    [[nodiscard]] std::string Output() const;

private:
    void Read(int fd);

    pid_t m_pid = -1;
    std::optional<int> m_exitCode;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::string m_output;
    bool m_outputEnded = false;
    std::thread m_reader;
};

} // namespace vel::test
