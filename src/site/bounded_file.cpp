/*
 * Opens a path once, then checks type and size through the open descriptor, so the checks hold for
 * the very file that is read even if the path is replaced meanwhile. Only a regular file within
 * the bound reaches the read loop, which appends chunks until the file ends or the bound is
 * passed. Failures leave through Failed, whose result has no content, and FileDescriptor closes
 * the descriptor on every way out.
 */
#include "site/bounded_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vel::site {
namespace {

#ifdef _WIN32
// Without O_BINARY the runtime would turn CR LF into LF and stop at a Ctrl-Z byte, so content
// would not be the file's bytes.
constexpr int kOpenFlags = O_RDONLY | O_BINARY;

int OpenForReading(const std::string& path)
{
    // The first call only measures. The length is passed explicitly, so the count includes no
    // terminator; wstring keeps its own.
    const int size = static_cast<int>(path.size());
    std::wstring wide(
        static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, path.data(), size, nullptr, 0)),
        L'\0');
    MultiByteToWideChar(CP_UTF8, 0, path.data(), size, wide.data(), static_cast<int>(wide.size()));
    return _wopen(wide.c_str(), kOpenFlags);
}
#else
// Non-blocking, so that opening a FIFO without a writer returns at once; the type check
// then refuses it.
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

int OpenForReading(const std::string& path)
{
    return open(path.c_str(), kOpenFlags);
}
#endif

constexpr std::size_t kChunkBytes = 64 * 1024;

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

BoundedFile Failed(BoundedFile::Problem problem, int error = 0)
{
    BoundedFile file;
    file.problem = problem;
    file.error = error;
    return file;
}

} // namespace

BoundedFile ReadBoundedFile(const std::string& path, std::uintmax_t maxBytes)
{
    const FileDescriptor file(OpenForReading(path));
    if (file.Get() < 0)
        return Failed(BoundedFile::Problem::CannotOpen, errno);
    struct stat status {};
    if (fstat(file.Get(), &status) != 0)
        return Failed(BoundedFile::Problem::CannotRead, errno);
    if (S_ISDIR(status.st_mode))
        return Failed(BoundedFile::Problem::Directory);
    if (!S_ISREG(status.st_mode))
        return Failed(BoundedFile::Problem::NotRegular);
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        return Failed(BoundedFile::Problem::TooLarge);

    BoundedFile read;
    // Up to one byte beyond the bound: it tells a file that grew since fstat.
    while (read.content.size() <= maxBytes) {
        const std::size_t filled = read.content.size();
        // The new part is zero bytes until the read fills it, so a path that goes on must cut the
        // string back to what was delivered.
        read.content.resize(filled + kChunkBytes);
        const auto got =
            ::read(file.Get(), read.content.data() + filled, static_cast<unsigned>(kChunkBytes));
        if (got < 0 && errno == EINTR) {
            read.content.resize(filled);
            continue;
        }
        if (got < 0)
            return Failed(BoundedFile::Problem::CannotRead, errno);
        read.content.resize(filled + static_cast<std::size_t>(got));
        if (got == 0)
            break;
    }
    // Exactly maxBytes is accepted: with a bound of 100 and 100 bytes read, the loop asks once
    // more, and 0 ends it while one further byte makes 101.
    if (read.content.size() > maxBytes)
        return Failed(BoundedFile::Problem::TooLarge);
#ifndef _WIN32
    read.readableByOthers = (status.st_mode & (S_IRGRP | S_IROTH)) != 0;
#endif
    return read;
}

} // namespace vel::site
