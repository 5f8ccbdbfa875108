#pragma once

#include <fstream>
#include <string>

namespace vel::bench {

// The process's resident memory in KiB (Linux), or -1 when it cannot be read.
inline long ResidentMemoryKiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    }
    return -1;
}

} // namespace vel::bench
