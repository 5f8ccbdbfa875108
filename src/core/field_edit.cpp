/*
 * Turns a "Control=value" argument into a function that writes one member of WindowFields, and
 * answers questions about the same controls: their names, their present text and the kind of unit
 * they belong to. ParseFieldEdit does all the checking, so a returned edit only stores a value
 * already accepted. Two tables of accessors serve parsing, name lookup and reading alike, while
 * VolumeEdit and IsIpAddressStatic are handled by name beside them. FieldNames and the central
 * box's name lists are kept separately, so a new control has to be entered there as well.
 */
#include "core/field_edit.h"

#include <algorithm>
#include <array>
#include <optional>

#include "core/field_rules.h"
#include "core/integer_text.h"
#include "core/parameter_catalogue.h"

namespace vel::core {
namespace {

using core::WindowFields;

struct TextControl {
    std::string_view name;
    // Gives the address of the member inside the fields passed in, so one accessor serves both
    // writing and reading; the pointer lives no longer than those fields.
    std::string* (*field)(WindowFields&);
    // The controls with a change handler trim what is typed; the others keep it.
    bool trimmed;
};

// The size must match the entries: a spare one would have an empty name and a null accessor, and
// the argument "=x" would match it and call that accessor.
constexpr std::array<TextControl, 11> kTextControls = {{
    {"NewIPAddressEdit", [](WindowFields& f) { return &f.terminal.newIPAddress; }, true},
    {"NewMaskEdit", [](WindowFields& f) { return &f.terminal.newMask; }, true},
    {"NewGWEdit", [](WindowFields& f) { return &f.terminal.newGW; }, true},
    {"NewDNSEdit", [](WindowFields& f) { return &f.terminal.newDNS; }, true},
    {"DHCPNameEdit", [](WindowFields& f) { return &f.terminal.dhcpName; }, true},
    {"SNMPLocEdit", [](WindowFields& f) { return &f.terminal.snmpLocation; }, true},
    {"StreamIPAddrEdit", [](WindowFields& f) { return &f.terminal.streamIPAddr; }, false},
    {"NewIPAddressGLEdit", [](WindowFields& f) { return &f.central.newIPAddressGL; }, false},
    {"NewMaskGLEdit", [](WindowFields& f) { return &f.central.newMaskGL; }, false},
    {"NewGWGLEdit", [](WindowFields& f) { return &f.central.newGWGL; }, false},
    {"StreamIPAddrGLEdit", [](WindowFields& f) { return &f.central.streamIPAddrGL; }, false},
}};

struct NumberControl {
    std::string_view name;
    int* (*field)(WindowFields&);
    int last; // values from 0 to last
};

// The last index follows the catalogue's size, so a list of 4 items takes 0 to 3. The cast comes
// before the subtraction, so an empty catalogue gives -1 and refuses every index.
constexpr std::array<NumberControl, 3> kListControls = {{
    {"StreamTypeEdit", [](WindowFields& f) { return &f.terminal.streamType; },
     static_cast<int>(catalogue::kStreamTypes.size()) - 1},
    {"StreamConnTypeGLEdit", [](WindowFields& f) { return &f.central.streamConnType; },
     static_cast<int>(catalogue::kConnectionTypes.size()) - 1},
    {"StreamBitrateGLEdit", [](WindowFields& f) { return &f.central.streamBitrate; },
     static_cast<int>(catalogue::kBitrates.size()) - 1},
}};

constexpr std::string_view kVolume = "VolumeEdit";
constexpr int kVolumeMax = 100;
constexpr std::string_view kStaticAddressing = "IsIpAddressStatic";

// Both ends are included: with last 100, "100" passes and "101" does not. Blanks around the number
// are refused by ToInteger, so " 5" gives nullopt too.
std::optional<int> NumberInRange(std::string_view text, int last)
{
    const std::optional<int> value = ToInteger(text);
    if (!value || *value < 0 || *value > last)
        return std::nullopt;
    return value;
}

// The edit stays an empty std::function, which throws when called, so a caller has to look at the
// result before applying it.
ParsedEdit Refused(std::string_view name, std::string_view value, std::string_view expected)
{
    return {{},
            "bad value '" + std::string(value) + "' for " + std::string(name) + ": " +
                std::string(expected)};
}

} // namespace

ParsedEdit ParseFieldEdit(std::string_view argument)
{
    // The first "=" separates, so the value may hold more of them: "SNMPLocEdit=a=b" gives the
    // value "a=b". The name is compared exactly, without trimming or case folding.
    const auto eq = argument.find('=');
    if (eq == std::string_view::npos)
        return {{}, "expected FIELD=VALUE, got '" + std::string(argument) + "'"};
    const std::string_view name = argument.substr(0, eq);
    const std::string_view value = argument.substr(eq + 1);

    for (const TextControl& control : kTextControls) {
        if (control.name != name)
            continue;
        // The argument is only a view, so the edit keeps its own copy of the text and can be
        // applied after the argument is gone. The content is not checked here.
        std::string text = control.trimmed ? core::TrimmedText(value) : std::string(value);
        return {
            [field = control.field, text = std::move(text)](WindowFields& f) { *field(f) = text; },
            {}};
    }
    for (const NumberControl& control : kListControls) {
        if (control.name != name)
            continue;
        const std::optional<int> index = NumberInRange(value, control.last);
        if (!index)
            return Refused(name, value, "an item index from 0 to " + std::to_string(control.last));
        return {[field = control.field, index = *index](WindowFields& f) { *field(f) = index; },
                {}};
    }
    if (name == kVolume) {
        const std::optional<int> volume = NumberInRange(value, kVolumeMax);
        if (!volume)
            return Refused(name, value, "a whole number from 0 to 100");
        // The volume is held as text; writing the parsed number back normalises it, so "+07" is
        // stored as "7".
        return {[text = std::to_string(*volume)](WindowFields& f) { f.terminal.volume = text; },
                {}};
    }
    if (name == kStaticAddressing) {
        const std::optional<int> flag = NumberInRange(value, 1);
        if (!flag)
            return Refused(name, value, "0 or 1");
        return {[on = *flag == 1](WindowFields& f) { f.terminal.isIpAddressStatic = on; }, {}};
    }
    return {{}, "unknown field '" + std::string(name) + "'"};
}

} // namespace vel::core

namespace vel::core {
namespace {

// The central box's names are split in two because a unit of unknown kind gets the address fields
// but not the stream fields.
constexpr std::array<std::string_view, 3> kCentralAddressFields = {"NewIPAddressGLEdit",
                                                                   "NewMaskGLEdit", "NewGWGLEdit"};
constexpr std::array<std::string_view, 3> kCentralStreamFields = {
    "StreamConnTypeGLEdit", "StreamIPAddrGLEdit", "StreamBitrateGLEdit"};

template <typename Range> bool Holds(const Range& names, std::string_view name)
{
    return std::ranges::find(names, name) != std::ranges::end(names);
}

} // namespace

std::span<const std::string_view> FieldNames()
{
    // Static storage is required, since the returned span points into this array. The window's
    // order mixes text fields and lists, so it can't be had by joining the tables; the 16 names
    // are their 11 and 3 plus the two handled by name.
    static constexpr std::array<std::string_view, 16> kNames = {
        "NewIPAddressEdit", "NewMaskEdit",          "NewGWEdit",          "NewDNSEdit",
        "DHCPNameEdit",     "SNMPLocEdit",          "VolumeEdit",         "StreamTypeEdit",
        "StreamIPAddrEdit", "IsIpAddressStatic",    "NewIPAddressGLEdit", "NewMaskGLEdit",
        "NewGWGLEdit",      "StreamConnTypeGLEdit", "StreamIPAddrGLEdit", "StreamBitrateGLEdit",
    };
    return kNames;
}

// Looks in the same places as ParseFieldEdit, so a name is accepted here exactly when parsing
// would not answer "unknown field".
bool IsFieldName(std::string_view name)
{
    return std::ranges::any_of(kTextControls, [&](const auto& c) { return c.name == name; }) ||
           std::ranges::any_of(kListControls, [&](const auto& c) { return c.name == name; }) ||
           name == kVolume || name == kStaticAddressing;
}

std::string FieldText(const WindowFields& fields, std::string_view name)
{
    // The accessors are the edits' own, which take the fields to change them.
    WindowFields readable = fields;
    for (const TextControl& control : kTextControls) {
        if (control.name == name)
            return *control.field(readable);
    }
    for (const NumberControl& control : kListControls) {
        if (control.name == name)
            return std::to_string(*control.field(readable));
    }
    // Returned as held, without the range check ParseFieldEdit makes, so the text need not be a
    // number.
    if (name == kVolume)
        return fields.terminal.volume;
    if (name == kStaticAddressing)
        return fields.terminal.isIpAddressStatic ? "1" : "0";
    // An empty text field gives the same result; IsFieldName tells the two apart.
    return {};
}

bool KindWritesField(TVelType kind, std::string_view name)
{
    // Needed before the switch: an unknown name is in neither central list and would otherwise
    // pass as a terminal field.
    if (!IsFieldName(name))
        return false;
    const bool central = Holds(kCentralAddressFields, name) || Holds(kCentralStreamFields, name);
    switch (kind) {
    case TVelType::velTN:
        return !central;
    case TVelType::velGL:
        return central;
    case TVelType::velUnknown:
        return Holds(kCentralAddressFields, name);
    }
    return false;
}

} // namespace vel::core
