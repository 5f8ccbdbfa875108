/*
 * Reads reference files whole from VEL_FIXTURES_DIR and converts between one text and its list of
 * lines.
 */
#include "support/fixtures.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace vel::test {

std::string ReadFixture(std::string_view name)
{
    const std::string path = std::string(VEL_FIXTURES_DIR) + "/" + std::string(name);
    // Binary mode keeps the bytes as stored, carriage returns included.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        throw std::runtime_error("missing fixture " + path);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::vector<std::string> FixtureLines(std::string_view name)
{
    const std::string text = ReadFixture(name);
    std::vector<std::string> lines;
    // A line counts only once its line feed is found: "a\nb\n" gives a and b with no empty third
    // item, and text after the last line feed is left out.
    for (std::size_t start = 0, end; (end = text.find('\n', start)) != std::string::npos;
         start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines)
        text.append(line).append("\n");
    return text;
}

} // namespace vel::test
