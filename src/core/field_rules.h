#pragma once

#include <optional>
#include <string>
#include <string_view>

// The checks the main window runs on every change of a field, without widgets.
namespace vel::core {

// The text without the characters 0 to 32 (blanks, control characters) at either end.
[[nodiscard]] std::string TrimmedText(std::string_view text);

struct TrimOutcome {
    bool changed = false; // the field's text must be replaced by text
    std::string text;
    // Where the caret goes afterwards, in characters; nullopt leaves it where the toolkit
    // puts it after the text change.
    std::optional<int> caret;
};

// Trims a field's text. A caret beyond column 1 keeps its column (within the shorter
// text), so a blank typed at the end vanishes with the caret staying at the end.
// Columns count characters (UTF-8 code points).
[[nodiscard]] TrimOutcome TrimKeepingCaret(std::string_view text, int caretColumn);

// The verdicts of the terminal unit's three address fields, re-checked together on a
// change of any of them.
struct AddressVerdicts {
    bool address = false;
    bool mask = false;
    bool gateway = false; // an empty gateway counts as valid
};
[[nodiscard]] AddressVerdicts CheckAddressFields(std::string_view address, std::string_view mask,
                                                 std::string_view gateway);

// DHCPNameEdit: Latin letters, digits, "_" and "-" only, at least one.
[[nodiscard]] bool IsNameValid(std::string_view name);
// SNMPLocEdit: as a name, and "," and "." as well.
[[nodiscard]] bool IsLocationValid(std::string_view location);

// Whether a stream address field is enabled for the selected index of its list
// (StreamTypeEdit, StreamConnTypeGLEdit): the first entry and no selection need none.
[[nodiscard]] bool IsStreamAddressEnabled(int selectedIndex);

} // namespace vel::core
