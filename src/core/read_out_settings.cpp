/*
 * Builds the settings list by walking the catalogue's read order and picking, for each entry, the
 * look-up its kind calls for. The unit type comes from the status page, the other values from the
 * configuration page; a field not found there is still set, with an empty value.
 */
#include "core/read_out_settings.h"

#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"
#include "core/vel_type.h"

namespace vel::core {
namespace {

std::string ReadValue(const catalogue::ReadEntry& entry, std::string_view configPage,
                      std::string_view statusPage)
{
    switch (entry.by) {
    case catalogue::ReadBy::StatusPage:
        return ParseVelTypeFromStatus(statusPage);
    case catalogue::ReadBy::Input:
        return GetInputValue(entry.name, configPage);
    case catalogue::ReadBy::Select:
        return GetSelectValue(entry.name, configPage);
    }
    return {};
}

} // namespace

SettingsList ReadOutSettings(std::string_view configPage, std::string_view statusPage)
{
    SettingsList settings;
    for (const catalogue::ReadEntry& entry : catalogue::kReadOrder)
        settings.SetValue(entry.name, ReadValue(entry, configPage, statusPage));
    return settings;
}

} // namespace vel::core
