#pragma once

#include <chrono>

namespace vel::workers {

// Workers pause before they start, so the press that started them has been handled.
inline constexpr std::chrono::milliseconds kStartDelay{10};

} // namespace vel::workers
