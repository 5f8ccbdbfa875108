#pragma once

#include <fstream>
#include <mutex>
#include <string>
#include <string_view>

namespace vel::velsim {

// The bodies of the form posts a unit took, one per line, for tests to compare byte for byte.
class PostLog {
public:
    // Without a path nothing is written. Gives false when the file cannot be opened.
    [[nodiscard]] bool Open(const std::string& path);
    void Append(std::string_view body);

private:
    std::mutex m_mutex;
    std::ofstream m_file;
};

} // namespace vel::velsim
