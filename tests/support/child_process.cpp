#include "support/child_process.h"

#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>

extern char** environ;

namespace vel::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kTermGrace = 5s;

int RemainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// Starts argv (searched in PATH when it has no slash) with stdout on outFd's pipe and stderr
// on errFd's pipe, or on the same pipe when errFd is null. -1 when it cannot start.
pid_t Spawn(const std::vector<std::string>& argv, int& outFd, int* errFd)
{
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    // Close-on-exec, so that a child started at the same time by another thread does not
    // hold these pipes open.
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    if (pipe2(out, O_CLOEXEC) != 0)
        return -1;
    if (errFd != nullptr && pipe2(err, O_CLOEXEC) != 0) {
        close(out[0]);
        close(out[1]);
        return -1;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, errFd != nullptr ? err[1] : out[1], STDERR_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    outFd = out[0];
    if (errFd != nullptr) {
        close(err[1]);
        *errFd = err[0];
    }
    if (pid < 0) {
        close(outFd);
        if (errFd != nullptr)
            close(*errFd);
    }
    return pid;
}

// Appends what is there on fd; false at the end of the output.
bool ReadSome(int fd, std::string& into)
{
    std::array<char, 4096> buffer{};
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0)
        into.append(buffer.data(), static_cast<std::size_t>(n));
    return n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN));
}

// The exit code (-1 after a signal) once pid ended, nullopt when it still runs at deadline.
std::optional<int> Reap(pid_t pid, Clock::time_point deadline)
{
    for (;;) {
        int status = 0;
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        if (reaped < 0 && errno != EINTR)
            return -1;
        if (Clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(5ms);
    }
}

int EndProcess(pid_t pid)
{
    kill(pid, SIGTERM);
    if (const auto code = Reap(pid, Clock::now() + kTermGrace))
        return *code;
    kill(pid, SIGKILL);
    return Reap(pid, Clock::time_point::max()).value_or(-1);
}

} // namespace

std::string ProgramPath(std::string_view name)
{
    // The velctl under test may be another build of it (the Windows one under Wine, say).
    if (name == "velctl")
        if (const char* const command = std::getenv("VEL_VELCTL_UNDER_TEST");
            command != nullptr && *command != '\0')
            return command;
    return std::string(VEL_BIN_DIR) + "/" + std::string(name);
}

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds limit,
                         const std::function<void(pid_t)>& started)
{
    ProcessResult result;
    int outFd = -1;
    int errFd = -1;
    const pid_t pid = Spawn(argv, outFd, &errFd);
    if (pid < 0)
        return result;
    if (started)
        started(pid);
    const auto deadline = Clock::now() + limit;
    std::array<pollfd, 2> fds = {{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (poll(fds.data(), fds.size(), RemainingMs(deadline)) <= 0)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !ReadSome(fds[i].fd, *sinks[i])) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    // A program that closed its output has ended or is about to.
    const auto code = open == 0 ? Reap(pid, Clock::now() + kTermGrace) : std::nullopt;
    if (code) {
        result.exitCode = *code;
    } else {
        kill(pid, SIGKILL);
        Reap(pid, Clock::time_point::max());
    }
    return result;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv)
{
    int outFd = -1;
    m_pid = Spawn(argv, outFd, nullptr);
    if (m_pid < 0) {
        m_outputEnded = true;
        return;
    }
    m_reader = std::thread(&ChildProcess::Read, this, outFd);
}

ChildProcess::~ChildProcess()
{
    Stop();
    if (m_reader.joinable())
        m_reader.join();
}

void ChildProcess::Read(int fd)
{
    std::string chunk;
    for (bool open = true; open;) {
        chunk.clear();
        open = ReadSome(fd, chunk);
        std::lock_guard lock(m_mutex);
        m_output += chunk;
        m_outputEnded = !open;
        m_changed.notify_all();
    }
    close(fd);
}

bool ChildProcess::WaitForOutput(std::string_view text, std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, timeout,
                       [&] { return m_outputEnded || m_output.find(text) != std::string::npos; });
    return m_output.find(text) != std::string::npos;
}

std::optional<int> ChildProcess::WaitExit(std::chrono::milliseconds timeout)
{
    if (!m_exitCode && m_pid > 0)
        m_exitCode = Reap(m_pid, Clock::now() + timeout);
    if (m_exitCode && m_reader.joinable())
        m_reader.join(); // the output ends with the process
    return m_exitCode;
}

void ChildProcess::Signal(int signal)
{
    if (m_pid > 0 && !m_exitCode)
        kill(m_pid, signal);
}

void ChildProcess::Stop()
{
    if (m_pid > 0 && !m_exitCode)
        m_exitCode = EndProcess(m_pid);
}

std::string ChildProcess::Output() const
{
    std::lock_guard lock(m_mutex);
    return m_output;
}

} // namespace vel::test
