#include "read_out.h"

#include <exception>

#include "core/device_result.h"
#include "core/page_parsing.h"
#include "core/parameter_catalogue.h"
#include "core/vel_type.h"
#include "http_exchange.h"

namespace vel::HTTPToolsUnit {
namespace {

std::string ReadValue(const catalogue::ReadEntry& entry, std::string_view configPage,
                      std::string_view statusPage)
{
    switch (entry.by) {
    case catalogue::ReadBy::StatusPage:
        return ToolsUnit::ParseVelTypeFromStatus(statusPage);
    case catalogue::ReadBy::Input:
        return ToolsUnit::GetInputValue(entry.name, configPage);
    case catalogue::ReadBy::Select:
        return ToolsUnit::GetSelectValue(entry.name, configPage);
    }
    return {};
}

ReadOutcome Fail(const OperatorMessage& tell, std::string_view message, int failure)
{
    if (tell)
        tell(message);
    return {false, failure};
}

} // namespace

ReadOutcome ReadVelSettings(std::string_view address, SettingsList& settings,
                            const std::string& devicePassword, const OperatorMessage& tell)
{
    const PageResult config = GetPage(address, catalogue::kConfigPage, 0, devicePassword);
    if (config.port == 0)
        return Fail(tell, DeviceResultMessage(config.code), config.code);
    // The status page is asked for on the port that served the configuration page only.
    const PageResult status = GetPage(address, catalogue::kStatusPage, config.port, devicePassword);
    if (status.code != kDeviceOk)
        return Fail(tell, kMessageKindUnknown, kStatusPageFailed);

    SettingsList filled;
    try {
        for (const catalogue::ReadEntry& entry : catalogue::kReadOrder)
            filled.SetValue(entry.name, ReadValue(entry, config.text, status.text));
    } catch (const std::exception&) {
        // Nothing may escape to the worker; the operator learns the read-out failed.
        return Fail(tell, kMessageOtherFailure, kDeviceOtherFailure);
    }
    settings = std::move(filled);
    return {true, kDeviceOk};
}

} // namespace vel::HTTPToolsUnit
