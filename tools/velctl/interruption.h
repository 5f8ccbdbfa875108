#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace vel::velctl {

// SIGINT, SIGTERM and SIGHUP (where there is one) while a site command runs: the first asks
// the job to start no further unit, a second one ends the process at once through onSecond,
// which runs on a thread of its own while the job still runs.
class Interruption {
public:
    // Installs the handlers; onSecond gets the exit code and must end the process.
    explicit Interruption(std::function<void(int exitCode)> onSecond);
    ~Interruption();
    Interruption(const Interruption&) = delete;
    Interruption& operator=(const Interruption&) = delete;

    // Requested by the first signal.
    [[nodiscard]] std::stop_token Token() const;
    [[nodiscard]] bool Requested() const;
    // 128 + the first signal's number (130 for SIGINT).
    [[nodiscard]] int ExitCode() const;

private:
    struct Watcher;
    std::unique_ptr<Watcher> m_watcher;
};

} // namespace vel::velctl
