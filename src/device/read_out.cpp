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

ReadResult Fail(DeviceResult code)
{
    return {code, std::string(DeviceResultMessage(code)), {}};
}

} // namespace

ReadResult ReadVelSettings(std::string_view address, const std::string& devicePassword,
                           std::stop_token stop)
{
    const PageResult config = GetPage(address, catalogue::kConfigPage, 0, devicePassword, stop);
    if (config.port == 0)
        return Fail(config.code);
    // The status page is asked for on the port that served the configuration page only.
    const PageResult status =
        GetPage(address, catalogue::kStatusPage, config.port, devicePassword, stop);
    if (status.code != DeviceResult::Ok)
        return Fail(DeviceResult::KindUnknown);

    ReadResult result{DeviceResult::Ok, {}, {}};
    try {
        for (const catalogue::ReadEntry& entry : catalogue::kReadOrder)
            result.settings.SetValue(entry.name, ReadValue(entry, config.text, status.text));
    } catch (const std::exception&) {
        // Nothing may escape to the caller's thread; the operator learns the read-out failed.
        return Fail(DeviceResult::OtherFailure);
    }
    return result;
}

} // namespace vel::HTTPToolsUnit
