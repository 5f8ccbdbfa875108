#pragma once

#include <string>

namespace vel::test {

// Test binaries that send beyond loopback call this first. Gives the reason to refuse when
// the calling thread's network namespace has an interface other than "lo" and the lab's
// "lab0" (so a real network could be reached); empty when sending is safe.
[[nodiscard]] std::string ForeignInterfaceRefusal();

} // namespace vel::test
