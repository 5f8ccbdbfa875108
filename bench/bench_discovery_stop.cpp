// How soon the discovery listener notices a stop: idle, and during a burst of 1000 answers.
// Runs only inside the tool namespace of a private lab (scripts/bench-discovery.sh starts it
// there); VEL_LAB_ENV names the lab's state file, whose first unit namespace sends the burst.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "support/lab_support.h"
#include "support/netns_guard.h"

using namespace std::chrono_literals;
using namespace vel::test;

namespace {

// Runs Search in two settings and prints the stopLatency it returns. Twenty searches with an empty
// action give a median and a maximum; one more then has SendToTool deliver 1000 answers. Exit code
// 2 means the surroundings were refused and 1 that a search did not end; a median above the
// printed goal does not change the code.
double Ms(std::chrono::microseconds time)
{
    return static_cast<double>(time.count()) / 1000.0;
}

vel::core::DiscoveryAnswer UnitAnswer(int n)
{
    vel::core::DiscoveryAnswer answer;
    // The number is split over the last two bytes, so answers 1 to 1000 get distinct addresses:
    // 1000 ends in 03 E8.
    answer.mac = {0x00,
                  0x1A,
                  0x2B,
                  0x00,
                  static_cast<std::uint8_t>(n >> 8),
                  static_cast<std::uint8_t>(n & 0xFF)};
    // The last octet stays within 2 to 251 and repeats every 250 answers: 1 and 251 both get 3.
    answer.ip = {10, 77, 1, static_cast<std::uint8_t>(n % 250 + 2)};
    answer.typeCode = 240;
    answer.version = 0x016A;
    answer.name = "Unit" + std::to_string(n);
    return answer;
}

} // namespace

int main()
{
    if (const std::string refusal = ForeignInterfaceRefusal(); !refusal.empty()) {
        std::fprintf(stderr, "bench_discovery_stop: %s\n", refusal.c_str());
        return 2;
    }
    const auto lab = LoadLabEnv("VEL_LAB_ENV");
    if (!lab) {
        std::fprintf(stderr, "bench_discovery_stop: VEL_LAB_ENV names no lab state file\n");
        return 2;
    }

    constexpr int kRuns = 20;
    std::vector<std::chrono::microseconds> idle;
    for (int run = 0; run < kRuns; ++run) {
        const SearchResult result = Search([] {}, 15ms);
        if (!result.ended) {
            std::fprintf(stderr, "bench_discovery_stop: the listener did not stop\n");
            return 1;
        }
        idle.push_back(result.stopLatency);
    }
    // The median and maximum are read by position; of 20 sorted runs, element 10 is the upper of
    // the two middle ones.
    std::sort(idle.begin(), idle.end());
    std::printf(
        "stop noticed, idle:  median %.2f ms, max %.2f ms (%d runs; goal: median <= 10 ms)\n",
        Ms(idle[kRuns / 2]), Ms(idle.back()), kRuns);

    // Encoded before the search starts, so that building them does not slow the burst.
    std::vector<Bytes> answers;
    for (int n = 1; n <= 1000; ++n)
        answers.push_back(AnswerBytes(UnitAnswer(n)));
    const SearchResult burst =
        Search([&] { SendToTool(*lab, lab->unitNamespaces.front(), answers); }, 2000ms, 100);
    std::printf("stop noticed, burst: %.2f ms, %zu of 1000 records taken\n", Ms(burst.stopLatency),
                burst.records.size());
    return burst.ended ? 0 : 1;
}
