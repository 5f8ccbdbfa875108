#pragma once

#include <filesystem>
#include <string_view>

// Files of a test that only its own user may read: password files above all.
namespace vel::test {

// A fresh folder "PREFIX-XXXXXX" under the temporary directory; throws when none can be made.
[[nodiscard]] std::filesystem::path MakeTemporaryFolder(std::string_view prefix);

// Writes the text and a line feed to the file, readable by its owner only, as a password file
// should be.
void WritePrivateLine(const std::filesystem::path& file, std::string_view text);

} // namespace vel::test
