/*
 * Collects the program's arguments as UTF-8 strings. On Windows the wide command line is split and
 * converted piece by piece, and argc and argv serve only if the split fails; elsewhere argv is
 * copied.
 */
#include "velctl/utf8_arguments.h"

#ifdef _WIN32
#include <memory>

#include <windows.h>

#include <shellapi.h>
#endif

namespace vel::velctl {

#ifdef _WIN32
namespace {

std::string ToUtf8(const wchar_t* wide)
{
    // Length -1 makes the size count the terminating zero: "abc" gives 4, an empty argument 1 and
    // a failure 0.
    const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string text(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
    text.pop_back(); // the terminating zero
    return text;
}

// CommandLineToArgvW returns one block holding pointers and strings, to be released by a single
// LocalFree.
struct LocalMemoryFree {
    void operator()(wchar_t** memory) const { ::LocalFree(memory); }
};

} // namespace

std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalMemoryFree> wide(
        CommandLineToArgvW(GetCommandLineW(), &count));
    if (!wide)
        return {argv, argv + argc};
    std::vector<std::string> arguments;
    for (int i = 0; i < count; ++i)
        arguments.push_back(ToUtf8(wide.get()[i]));
    return arguments;
}
#else
std::vector<std::string> Utf8Arguments(int argc, char** argv)
{
    return {argv, argv + argc};
}
#endif

} // namespace vel::velctl
