/*
 * Turns one "Control=value" argument into a function that writes the value into WindowFields
 * later. The name is looked up among the text controls, then the list controls, then the volume
 * and the addressing switch, and the first match decides. Values are checked while parsing, so a
 * returned edit only assigns. It carries its own copy of the value and can outlive the argument.
 */
#include "field_edit.h"

#include <array>
#include <optional>

#include "core/field_rules.h"
#include "core/integer_text.h"
#include "core/parameter_catalogue.h"

namespace vel::velctl {
namespace {

using MainUnit::WindowFields;

// The function pointer picks the member once a WindowFields exists, so the table can be constexpr
// and hold no object.
struct TextControl {
    std::string_view name;
    std::string* (*field)(WindowFields&);
    // The controls with a change handler trim what is typed; the others keep it.
    bool trimmed;
};

// The count must match the rows: a spare entry would have an empty name and a null function
// pointer, and an argument such as "=x" would match it.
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

// The last index follows the catalogue's size, so a list of 4 items takes 0 to 3 and a longer
// catalogue widens the range by itself.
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

std::optional<int> NumberInRange(std::string_view text, int last)
{
    const std::optional<int> value = ToInteger(text);
    // The empty case is tested first because the comparisons read the optional's value.
    if (!value || *value < 0 || *value > last)
        return std::nullopt;
    return value;
}

// The middle member stays an empty std::function, which throws when called, so a caller has to
// look at the result before applying it.
ParsedEdit Refused(std::string_view name, std::string_view value, std::string_view expected)
{
    return {std::string(name),
            {},
            "velctl: bad value '" + std::string(value) + "' for " + std::string(name) + ": " +
                std::string(expected)};
}

} // namespace

ParsedEdit ParseFieldEdit(std::string_view argument)
{
    // Only the first '=' separates: "SNMPLocEdit=a=b" sets "a=b", and "SNMPLocEdit=" sets an empty
    // text.
    const auto eq = argument.find('=');
    if (eq == std::string_view::npos)
        return {{}, {}, "velctl: expected FIELD=VALUE, got '" + std::string(argument) + "'"};
    const std::string_view name = argument.substr(0, eq);
    const std::string_view value = argument.substr(eq + 1);

    for (const TextControl& control : kTextControls) {
        if (control.name != name)
            continue;
        std::string text = control.trimmed ? MainUnit::TrimmedText(value) : std::string(value);
        // The closure owns the text; a captured view would dangle once the argument's storage is
        // gone.
        return {
            std::string(name),
            [field = control.field, text = std::move(text)](WindowFields& f) { *field(f) = text; },
            {}};
    }
    for (const NumberControl& control : kListControls) {
        if (control.name != name)
            continue;
        const std::optional<int> index = NumberInRange(value, control.last);
        if (!index)
            return Refused(name, value, "an item index from 0 to " + std::to_string(control.last));
        return {std::string(name),
                [field = control.field, index = *index](WindowFields& f) { *field(f) = index; },
                {}};
    }
    if (name == kVolume) {
        const std::optional<int> volume = NumberInRange(value, kVolumeMax);
        if (!volume)
            return Refused(name, value, "a whole number from 0 to 100");
        // The field holds text, so the checked number is written back as plain decimal digits
        // instead of passing on what was typed.
        return {std::string(name),
                [text = std::to_string(*volume)](WindowFields& f) { f.terminal.volume = text; },
                {}};
    }
    if (name == kStaticAddressing) {
        const std::optional<int> flag = NumberInRange(value, 1);
        if (!flag)
            return Refused(name, value, "0 or 1");
        return {std::string(name),
                [on = *flag == 1](WindowFields& f) { f.terminal.isIpAddressStatic = on; },
                {}};
    }
    // Reached when no control matched; the field name stays empty here, whereas a bad value for a
    // known control keeps it.
    return {{}, {}, "velctl: unknown field '" + std::string(name) + "'"};
}

} // namespace vel::velctl
