#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/settings_list.h"
#include "velsim/options.h"
#include "velsim/unit_identity.h"

namespace vel::velsim {

using Setting = std::pair<std::string, std::string>;

// Every parameter of the configuration page, with the start values of a unit of this kind.
[[nodiscard]] core::SettingsList DefaultSettings(UnitKind kind);

// "NAME=VALUE" lines of a settings file (line ends LF or CR LF, empty lines skipped). Gives
// false and the number of the first bad line (no "=" or an empty name).
[[nodiscard]] bool ParseSettingsText(std::string_view text, std::vector<Setting>& settings,
                                     int& badLine);

// The settings of one unit, shared by the connections to all its ports.
class UnitState {
public:
    explicit UnitState(core::SettingsList initial) : m_settings(std::move(initial)) {}

    [[nodiscard]] core::SettingsList Snapshot() const;
    void Apply(const std::vector<Setting>& settings);

private:
    mutable std::mutex m_mutex;
    core::SettingsList m_settings;
};

// One simulated unit: what it answers to discovery and the settings its pages show.
struct Unit {
    Unit(UnitIdentity id, core::SettingsList initial)
        : identity(std::move(id)), state(std::move(initial))
    {
    }

    const UnitIdentity identity;
    UnitState state;
};

} // namespace vel::velsim
