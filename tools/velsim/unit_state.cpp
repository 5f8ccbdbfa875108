/*
 * Supplies the settings a simulated unit starts with, parses settings text and guards the live
 * settings. ParseSettingsText yields pairs in the form that UnitState::Apply takes. Snapshot and
 * Apply lock the same mutex, so a snapshot holds a batch either whole or not at all.
 */
#include "velsim/unit_state.h"

#include <array>

#include "velsim/unit_parameters.h"

namespace vel::velsim {
namespace {

using DefaultValue = std::pair<std::string_view, std::string_view>;

// Broadcast slot addresses that the page holds as dotted texts.
constexpr std::array<std::string_view, 4> kSlotAddressTexts = {"S944", "S1042", "S1140", "S1238"};

// A name left out keeps the general default from DefaultSettings: B486 is missing here, so the
// encoder starts as "0", which is Off.
constexpr auto kTerminalDefaults = std::to_array<DefaultValue>({
    {"B277b7", "1"},
    {"B0", "192"},
    {"B1", "168"},
    {"B2", "0"},
    {"B3", "50"},
    {"N8B0", "255"},
    {"N8B1", "255"},
    {"N8B2", "255"},
    {"N8B3", "0"},
    {"B4", "192"},
    {"B5", "168"},
    {"B6", "0"},
    {"B7", "1"},
    {"S700", "rtp://0.0.0.0:5555"},
    {"S800", "rtp://239.1.2.3:4444"},
    {"B244", "75"},
    {"B505", "16"},
    {"S98", "unit1"},
    {"S462", "hall"},
});

constexpr auto kCentralDefaults = std::to_array<DefaultValue>({
    {"B277b7", "1"},     {"B0", "10"},        {"B1", "0"},        {"B2", "0"},
    {"B3", "20"},        {"N8B0", "255"},     {"N8B1", "0"},      {"N8B2", "0"},
    {"N8B3", "0"},       {"B4", "10"},        {"B5", "0"},        {"B6", "0"},
    {"B7", "1"},         {"B486", "1"},       {"B505", "16"},     {"B527", "7"},
    {"S944", "0.0.0.0"}, {"W511", "4444"},    {"B528", "6"},      {"S1042", "239.0.0.7"},
    {"W513", "4444"},    {"S98", "central1"}, {"S462", "studio"},
});

} // namespace

core::SettingsList DefaultSettings(UnitKind kind)
{
    core::SettingsList settings;
    for (const std::string_view name : params::kShown)
        settings.SetValue(name, name.starts_with('S') ? "" : "0");
    for (const auto name : kSlotAddressTexts)
        settings.SetValue(name, "0.0.0.0");
    const auto apply = [&settings](const auto& table) {
        for (const auto& [name, value] : table)
            settings.SetValue(name, value);
    };
    if (kind == UnitKind::Central)
        apply(kCentralDefaults);
    else
        apply(kTerminalDefaults);
    // A unit keeps its DHCP name twice.
    settings.SetValue(params::kDeviceName, settings.Value(params::kDhcpName));
    return settings;
}

// Appends to the list, so pairs read before a bad line remain in it on failure. badLine is written
// only then.
bool ParseSettingsText(std::string_view text, std::vector<Setting>& settings, int& badLine)
{
    int number = 0;
    while (!text.empty()) {
        ++number;
        const auto end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // The last line needs no newline: the rest of the text is taken and the loop ends.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.empty())
            continue;
        const core::NameValue nv = core::SplitLine(line);
        if (!nv.hasSeparator || nv.name.empty()) {
            badLine = number;
            return false;
        }
        settings.emplace_back(nv.name, nv.value);
    }
    return true;
}

core::SettingsList UnitState::Snapshot() const
{
    // The copy is made under the lock, so the caller can work on it without holding the mutex.
    const std::lock_guard lock(m_mutex);
    return m_settings;
}

void UnitState::Apply(const std::vector<Setting>& settings)
{
    // Held for the whole batch. If a name occurs twice, the later value stays.
    const std::lock_guard lock(m_mutex);
    for (const auto& [name, value] : settings)
        m_settings.SetValue(name, value);
}

} // namespace vel::velsim
