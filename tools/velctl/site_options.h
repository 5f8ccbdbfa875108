#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace vel::velctl {

enum class OptionTaken { No, Yes, Bad };

// Takes "--jobs N" (1 to 256) or "--seconds S" (as discover takes it) at args[i], moving i to
// the value. Bad after saying why on stderr; No when args[i] is neither option.
[[nodiscard]] OptionTaken TakeJobsOrSeconds(std::span<const std::string_view> args, std::size_t& i,
                                            int& jobs, int& seconds);

} // namespace vel::velctl
