#pragma once

#include <concepts>
#include <string>
#include <string_view>
#include <type_traits>

// Every text velctl prints goes through here. On Windows a console is written in UTF-16
// (WriteConsoleW), so that Cyrillic shows right under any console code page; a file or a pipe
// gets the bytes unchanged, the streams in binary mode so that a table's CR LF stays CR LF.
// Elsewhere the bytes go out as they are.
namespace vel::velctl {

enum class Stream { Out, Err };

// Once, before anything is printed.
void SetUpOutput();

// Writes the bytes at once (flushed), in one piece as far as the system allows.
void Write(Stream stream, std::string_view bytes);

// The parts one after the other: texts as they are, a char as its byte, whole numbers in
// decimal.
template <typename... Parts> [[nodiscard]] std::string Joined(const Parts&... parts)
{
    std::string text;
    const auto append = [&text](const auto& part) {
        using Part = std::remove_cvref_t<decltype(part)>;
        if constexpr (std::same_as<Part, char>)
            text += part;
        else if constexpr (std::integral<Part>)
            text += std::to_string(part);
        else
            text += std::string_view(part);
    };
    (append(parts), ...);
    return text;
}

// One message on stdout or stderr, written whole.
template <typename... Parts> void Print(const Parts&... parts)
{
    Write(Stream::Out, Joined(parts...));
}
template <typename... Parts> void PrintError(const Parts&... parts)
{
    Write(Stream::Err, Joined(parts...));
}

} // namespace vel::velctl
