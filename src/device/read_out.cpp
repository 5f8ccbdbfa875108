#include "device/read_out.h"

#include <exception>

#include "core/device_result.h"
#include "core/parameter_catalogue.h"
#include "core/read_out_settings.h"
#include "device/http_exchange.h"

namespace vel::device {
namespace {

ReadResult Fail(core::DeviceResult code)
{
    return {code, std::string(core::DeviceResultMessage(code)), {}};
}

} // namespace

ReadResult ReadVelSettings(std::string_view address, const std::string& devicePassword,
                           std::stop_token stop)
{
    const PageResult config =
        GetPage(address, core::catalogue::kConfigPage, 0, devicePassword, stop);
    if (config.port == 0)
        return Fail(config.code);
    // The status page is asked for on the port that served the configuration page only.
    const PageResult status =
        GetPage(address, core::catalogue::kStatusPage, config.port, devicePassword, stop);
    if (status.code != core::DeviceResult::Ok)
        return Fail(core::DeviceResult::KindUnknown);

    ReadResult result{core::DeviceResult::Ok, {}, {}};
    try {
        result.settings = core::ReadOutSettings(config.text, status.text);
    } catch (const std::exception&) {
        // Nothing may escape to the caller's thread; the operator learns the read-out failed.
        return Fail(core::DeviceResult::OtherFailure);
    }
    return result;
}

} // namespace vel::device
