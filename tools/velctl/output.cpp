#include "velctl/output.h"

#include <cstdio>

#ifdef _WIN32
#include <algorithm>
#include <string>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include "velctl/terminal.h"
#endif

namespace vel::velctl {
namespace {

std::FILE* File(Stream stream)
{
    return stream == Stream::Out ? stdout : stderr;
}

void WriteBytes(Stream stream, std::string_view bytes)
{
    std::FILE* file = File(stream);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fflush(file);
}

#ifdef _WIN32
// Set once by SetUpOutput, before any other thread runs.
bool g_console[2] = {false, false};

HANDLE ConsoleHandle(Stream stream)
{
    return GetStdHandle(stream == Stream::Out ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
}

// False when nothing could be written; the caller then writes the bytes.
bool WriteConsoleText(Stream stream, std::string_view bytes)
{
    if (bytes.empty())
        return true;
    // Bytes that are no UTF-8 (a unit's Windows-1251 name) become U+FFFD, as a console
    // cannot show them either way.
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0)
        return false;
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), wide.data(),
                        size);
    // Older consoles refuse long writes; pieces end before a surrogate pair is split.
    constexpr std::size_t kPiece = 8192;
    const HANDLE console = ConsoleHandle(stream);
    std::size_t done = 0;
    while (done < wide.size()) {
        std::size_t piece = std::min(kPiece, wide.size() - done);
        if (done + piece < wide.size() && IS_HIGH_SURROGATE(wide[done + piece - 1]))
            --piece;
        DWORD written = 0;
        if (!WriteConsoleW(console, wide.data() + done, static_cast<DWORD>(piece), &written,
                           nullptr) ||
            written == 0)
            return done > 0;
        done += written;
    }
    return true;
}
#endif

} // namespace

void SetUpOutput()
{
#ifdef _WIN32
    // In text mode the C runtime turns every LF into CR LF, so a table's CR LF would reach a
    // file as CR CR LF.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    g_console[0] = IsTerminal(stdout);
    g_console[1] = IsTerminal(stderr);
#endif
}

void Write(Stream stream, std::string_view bytes)
{
#ifdef _WIN32
    if (g_console[stream == Stream::Out ? 0 : 1]) {
        // Whatever stdio still holds goes first.
        std::fflush(File(stream));
        if (WriteConsoleText(stream, bytes))
            return;
    }
#endif
    WriteBytes(stream, bytes);
}

} // namespace vel::velctl
