/*
 * Starts programs with fork and exec and collects what they print through pipes. Spawn hands back
 * the read ends. A one-shot run polls both streams until they end or the deadline passes, then
 * reaps the child; a background process keeps its stdout pipe and is read while a caller waits for
 * a line. Both finish in WaitForExit, which reaps a child that ends in time and kills one that
 * does not.
 */
#include "child_process.h"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace vel::test {
namespace {

using Clock = std::chrono::steady_clock;

// Starts argv with stdout and stderr on new pipes (errFd -1: stderr to the test's own).
pid_t Spawn(const std::vector<std::string>& argv, int& outFd, int* errFd)
{
    int out[2] = {-1, -1};
    int err[2] = {-1, -1};
    // Close-on-exec keeps the pipe ends out of the programs started here; the copies dup2 makes in
    // the child lose that flag and survive execv.
    if (pipe2(out, O_CLOEXEC) != 0 || (errFd != nullptr && pipe2(err, O_CLOEXEC) != 0))
        return -1;
    // Built before the fork: the child of a threaded process may only make system calls.
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int devNull = open("/dev/null", O_RDONLY);
        dup2(devNull, STDIN_FILENO);
        dup2(out[1], STDOUT_FILENO);
        if (errFd != nullptr)
            dup2(err[1], STDERR_FILENO);
        execv(args[0], args.data());
        // Reached when execv failed. _exit skips the exit handlers and stdio buffers copied from
        // the test process, and the caller sees exit code 127.
        _exit(127);
    }
    // While the parent held a write end, reading would never reach end of file.
    close(out[1]);
    outFd = out[0];
    if (errFd != nullptr) {
        close(err[1]);
        *errFd = err[0];
    }
    return pid;
}

// Reads what is there on fd within the wait; false at end of file.
bool ReadSome(int fd, std::string& into)
{
    std::array<char, 4096> buffer{};
    const ssize_t n = read(fd, buffer.data(), buffer.size());
    if (n > 0)
        into.append(buffer.data(), static_cast<std::size_t>(n));
    // An interrupted read counts as still open, so the caller polls again.
    return n > 0 || (n < 0 && errno == EINTR);
}

int WaitForExit(pid_t pid, Clock::time_point deadline)
{
    while (Clock::now() < deadline) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // SIGKILL cannot be caught, so the blocking waitpid after it gets its child and leaves no
    // zombie.
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

int RemainingMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative timeout as no limit.
    return left > 0 ? static_cast<int>(left) : 0;
}

} // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout,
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
    const auto deadline = Clock::now() + timeout;
    std::array<pollfd, 2> fds = {{{outFd, POLLIN, 0}, {errFd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks = {&result.out, &result.err};
    int open = 2;
    while (open > 0 && Clock::now() < deadline) {
        if (poll(fds.data(), fds.size(), RemainingMs(deadline)) <= 0)
            continue;
        for (std::size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !ReadSome(fds[i].fd, *sinks[i])) {
                close(fds[i].fd);
                // poll skips negative descriptors, so the other stream can go on alone.
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // A stream still open means the time ran out: WaitForExit then gets a deadline already
    // reached, kills at once and returns -1.
    for (const pollfd& fd : fds) {
        if (fd.fd >= 0)
            close(fd.fd);
    }
    // A program that closed its output has ended or is about to.
    result.exitCode =
        WaitForExit(pid, open > 0 ? Clock::now() : Clock::now() + std::chrono::seconds(5));
    return result;
}

BackgroundProcess::BackgroundProcess(const std::vector<std::string>& argv)
{
    m_pid = Spawn(argv, m_stdout, nullptr);
}

BackgroundProcess::~BackgroundProcess()
{
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        WaitForExit(m_pid, Clock::now() + std::chrono::seconds(5));
    }
    if (m_stdout >= 0)
        close(m_stdout);
}

bool BackgroundProcess::WaitForLine(const std::string& line, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // Searched before the checks below, so a line that came with the program's last output still
    // counts. The newline keeps a half-received line from matching.
    while (m_out.find(line + "\n") == std::string::npos) {
        if (m_stdout < 0 || Clock::now() >= deadline)
            return false;
        pollfd fd = {m_stdout, POLLIN, 0};
        if (poll(&fd, 1, RemainingMs(deadline)) > 0 && !ReadSome(m_stdout, m_out)) {
            close(m_stdout);
            m_stdout = -1;
        }
    }
    return true;
}

} // namespace vel::test
