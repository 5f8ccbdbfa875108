#include "velctl/terminal.h"

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace vel::velctl {

bool IsTerminal(std::FILE* stream)
{
#ifdef _WIN32
    // _isatty also holds for NUL and serial ports; only a console takes a console mode.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
#else
    return isatty(fileno(stream)) == 1;
#endif
}

} // namespace vel::velctl
