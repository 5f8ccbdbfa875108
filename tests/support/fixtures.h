#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reference files in tests/fixtures: pages as units serve them and the lists (one line each)
// that the read-out, the fill and the apply mapping produce.
namespace vel::test {

// The file's bytes; throws when it is missing.
[[nodiscard]] std::string ReadFixture(std::string_view name);
// The file's lines without their line feeds.
[[nodiscard]] std::vector<std::string> FixtureLines(std::string_view name);
// The lines, each ended by a line feed, as a program prints them.
[[nodiscard]] std::string Joined(const std::vector<std::string>& lines);

} // namespace vel::test
