#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace vel::velctl {

enum class OptionTaken { No, Yes, Bad };

struct TakenOption {
    OptionTaken taken = OptionTaken::No;
    std::string error{}; // why the value is refused, for Bad
};

// Takes "--jobs N" (1 to 256) or "--seconds S" (as discover takes it) at args[i], moving i to
// the value. No when args[i] is neither option.
[[nodiscard]] TakenOption TakeJobsOrSeconds(std::span<const std::string_view> args, std::size_t& i,
                                            int& jobs, int& seconds);

} // namespace vel::velctl
