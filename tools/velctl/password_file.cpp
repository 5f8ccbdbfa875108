#include "password_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace vel::velctl {
namespace {

#ifdef _WIN32
constexpr int kOpenFlags = O_RDONLY | O_BINARY;
#else
// Non-blocking, so that opening a FIFO without a writer returns at once; the type check
// then refuses it.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;
#endif

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    ~FileDescriptor()
    {
        if (m_fd >= 0)
            close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    [[nodiscard]] int Get() const { return m_fd; }

private:
    int m_fd;
};

PasswordFileRead Refused(std::string problem)
{
    PasswordFileRead result;
    result.problem = std::move(problem);
    return result;
}

std::string FirstLine(const std::string& content)
{
    std::string line = content.substr(0, content.find('\n'));
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return line;
}

} // namespace

PasswordFileRead ReadPasswordFile(const std::string& path)
{
    const FileDescriptor file(open(path.c_str(), kOpenFlags));
    if (file.Get() < 0)
        return Refused("cannot open " + path + ": " + std::strerror(errno));
    struct stat status {};
    if (fstat(file.Get(), &status) != 0)
        return Refused("cannot read " + path + ": " + std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return Refused(path + " is not a regular file");
    if (static_cast<unsigned long long>(status.st_size) > kMaxPasswordFileBytes)
        return Refused(path + " is longer than " + std::to_string(kMaxPasswordFileBytes) +
                       " bytes");

    // One byte more than allowed tells a file that grew since fstat from one that did not.
    std::string content(kMaxPasswordFileBytes + 1, '\0');
    std::size_t filled = 0;
    while (filled < content.size()) {
        const auto got = read(file.Get(), content.data() + filled,
                              static_cast<unsigned>(content.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Refused("cannot read " + path + ": " + std::strerror(errno));
        if (got == 0)
            break;
        filled += static_cast<std::size_t>(got);
    }
    if (filled > kMaxPasswordFileBytes)
        return Refused(path + " is longer than " + std::to_string(kMaxPasswordFileBytes) +
                       " bytes");
    content.resize(filled);

    PasswordFileRead result;
    result.password = FirstLine(content);
    if (result.password.empty())
        return Refused("the first line of " + path + " is empty");
    result.ok = true;
#ifndef _WIN32
    result.readableByOthers = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
#endif
    return result;
}

} // namespace vel::velctl
