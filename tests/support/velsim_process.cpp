/*
 * Starts velsim with its output on a pipe, collects that output and reaps the process. WaitReady
 * and WaitExit both go through ReadUntil, which appends to m_output and sets m_ended when the pipe
 * closes. Once m_exitCode is set the pid has been waited for, and no method uses it again.
 */
#include "velsim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace vel::test {

VelsimProcess::VelsimProcess(const std::vector<std::string>& args)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return;
    std::vector<std::string> argv{VELSIM_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // The argument array is complete before fork, so the child only redirects, executes or exits.
    std::vector<char*> pointers;
    for (auto& arg : argv)
        pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    m_pid = fork();
    if (m_pid == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        execv(pointers[0], pointers.data());
        _exit(127);
    }
    // The parent must drop its copy of the write end, or read would never report the end of the
    // output.
    close(fds[1]);
    m_fd = fds[0];
}

VelsimProcess::~VelsimProcess()
{
    if (m_pid > 0 && !m_exitCode) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
    }
    if (m_fd >= 0)
        close(m_fd);
}

// An empty wanted reads until the end of the output. The result is also true when time runs out,
// so WaitReady searches m_output itself.
bool VelsimProcess::ReadUntil(std::chrono::steady_clock::time_point deadline,
                              const std::string& wanted)
{
    while (!m_ended && (wanted.empty() || m_output.find(wanted) == std::string::npos)) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        pollfd entry{m_fd, POLLIN, 0};
        if (poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(m_fd, buffer, sizeof buffer);
        if (got <= 0)
            m_ended = true;
        else
            m_output.append(buffer, static_cast<std::size_t>(got));
    }
    return !m_ended;
}

bool VelsimProcess::WaitReady(std::chrono::milliseconds timeout)
{
    if (m_fd < 0)
        return false;
    const std::string ready = "velsim: ready\n";
    ReadUntil(std::chrono::steady_clock::now() + timeout, ready);
    return m_output.find(ready) != std::string::npos;
}

std::optional<int> VelsimProcess::WaitExit(std::chrono::milliseconds timeout)
{
    if (m_exitCode || m_pid <= 0)
        return m_exitCode;
    // The output ends when the process does.
    ReadUntil(std::chrono::steady_clock::now() + timeout, {});
    if (!m_ended)
        return std::nullopt;
    int status = 0;
    if (waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status))
        m_exitCode = WEXITSTATUS(status);
    else
        m_exitCode = -1;
    return m_exitCode;
}

void VelsimProcess::Signal(int signal)
{
    // A pid of -1 from a failed fork must not reach kill, which would take it as every process it
    // may signal.
    if (m_pid > 0 && !m_exitCode)
        kill(m_pid, signal);
}

} // namespace vel::test
