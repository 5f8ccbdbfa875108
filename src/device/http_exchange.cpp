#include "device/http_exchange.h"

#include <chrono>
#include <exception>
#include <utility>

#include "core/address_rules.h"
#include "core/form_body.h"
#include "core/parameter_catalogue.h"
#include "device/http_client.h"
#include "device/my_http_client.h"

namespace vel::device {
namespace {

// The write waits long for the unit's answer, but never for ever.
constexpr std::chrono::seconds kWriteTimeout(30);
constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

// The address goes into the URL without leading zeros: libcurl reads "010" as octal.
std::string Url(std::string_view address, int port, std::string_view page)
{
    const auto octets = core::SplitToOctetStrings(address);
    std::string url = "http://" + octets[0] + "." + octets[1] + "." + octets[2] + "." + octets[3];
    url.append(":").append(std::to_string(port)).append("/").append(page);
    return url;
}

core::DeviceResult FailureCode(const Answer& answer, int lastStatus)
{
    switch (answer.end) {
    case TransferEnd::NotConnected:
        return core::DeviceResult::NoConnection;
    case TransferEnd::Failed:
        return core::DeviceResult::OtherFailure;
    case TransferEnd::Answered:
    case TransferEnd::Broken:
        break;
    }
    if (lastStatus == 401)
        return core::DeviceResult::AuthRefused;
    if (lastStatus == 404)
        return core::DeviceResult::PageNotFound;
    return core::DeviceResult::OtherFailure;
}

PageResult GetPageOnPort(std::string_view address, int port, std::string_view page,
                         const std::string& devicePassword, std::stop_token stop)
{
    PageResult result;
    try {
        TMyHTTPClient client(devicePassword);
        client.SetStopToken(std::move(stop));
        Answer answer = client.Get(Url(address, port, page));
        if (answer.end == TransferEnd::Answered && answer.status == 200) {
            result.code = core::DeviceResult::Ok;
            result.text = std::move(answer.body);
            result.port = port;
        } else {
            result.code = FailureCode(answer, client.LastStatus());
        }
    } catch (const std::exception&) {
        result = {};
    }
    return result;
}

WriteResult PostSettingsOnPort(std::string_view address, int port,
                               const core::SettingsList& settings,
                               const std::string& devicePassword, std::stop_token stop)
{
    try {
        HttpClient client;
        client.SetStopToken(std::move(stop));
        client.SetTotalTimeout(kWriteTimeout);
        client.SetHeader(kAuthorizationHeader, BasicAuthorization(devicePassword));
        const Answer answer = client.Post(Url(address, port, core::catalogue::kSetupPage),
                                          BuildFormBody(settings), kFormContentType);
        const int status = client.LastStatus();
        // The unit answers a refused password with 401 and takes nothing; any other whole
        // answer means it took the post.
        const core::DeviceResult code = status == 401 ? core::DeviceResult::AuthRefused
                                        : answer.end == TransferEnd::Answered
                                            ? core::DeviceResult::Ok
                                            : FailureCode(answer, status);
        return {code, status, {}};
    } catch (const std::exception&) {
        return {};
    }
}

// The one rule for what the operator learns of a write: only what surely did not reach the
// unit is told; a write whose answer broke off may have been taken.
void TellOperator(WriteResult& result)
{
    if (result.code == core::DeviceResult::AuthRefused ||
        result.code == core::DeviceResult::NoConnection)
        result.message = core::DeviceResultMessage(result.code);
}

} // namespace

PageResult GetPage(std::string_view address, std::string_view page, int port,
                   const std::string& devicePassword, std::stop_token stop)
{
    if (!core::IsValidIpAddress(address))
        return {};
    if (port != 0)
        return GetPageOnPort(address, port, page, devicePassword, stop);
    PageResult result =
        GetPageOnPort(address, core::catalogue::kServicePort, page, devicePassword, stop);
    // Only a unit that could not be reached at all is tried on the fallback port.
    if (result.code == core::DeviceResult::NoConnection)
        result = GetPageOnPort(address, core::catalogue::kFallbackPort, page, devicePassword, stop);
    return result;
}

WriteResult PostSettings(std::string_view address, const core::SettingsList& settings,
                         const std::string& devicePassword, std::stop_token stop)
{
    if (!core::IsValidIpAddress(address))
        return {};
    WriteResult result =
        PostSettingsOnPort(address, core::catalogue::kServicePort, settings, devicePassword, stop);
    if (result.code == core::DeviceResult::NoConnection)
        result = PostSettingsOnPort(address, core::catalogue::kFallbackPort, settings,
                                    devicePassword, stop);
    TellOperator(result);
    return result;
}

} // namespace vel::device
