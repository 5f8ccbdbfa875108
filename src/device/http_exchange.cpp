#include "http_exchange.h"

#include <chrono>
#include <exception>

#include "core/address_rules.h"
#include "core/form_body.h"
#include "core/parameter_catalogue.h"
#include "http_client.h"
#include "my_http_client.h"

namespace vel::HTTPToolsUnit {
namespace {

// The write waits long for the unit's answer, but never for ever.
constexpr std::chrono::seconds kWriteTimeout(30);
constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";

// The address goes into the URL without leading zeros: libcurl reads "010" as octal.
std::string Url(std::string_view address, int port, std::string_view page)
{
    const auto octets = ToolsUnit::SplitToOctetStrings(address);
    std::string url = "http://" + octets[0] + "." + octets[1] + "." + octets[2] + "." + octets[3];
    url.append(":").append(std::to_string(port)).append("/").append(page);
    return url;
}

int FailureCode(const Answer& answer, int lastStatus)
{
    switch (answer.end) {
    case TransferEnd::NotConnected:
        return kDeviceNoConnection;
    case TransferEnd::Failed:
        return kDeviceOtherFailure;
    case TransferEnd::Answered:
    case TransferEnd::Broken:
        break;
    }
    if (lastStatus == 401)
        return kDeviceAuthRefused;
    if (lastStatus == 404)
        return kDevicePageNotFound;
    return kDeviceOtherFailure;
}

} // namespace

PageResult GetPageOnPort(std::string_view address, int port, std::string_view page,
                         const std::string& devicePassword)
{
    PageResult result;
    if (!ToolsUnit::IsValidIpAddress(address))
        return result;
    try {
        TMyHTTPClient client(devicePassword);
        Answer answer = client.Get(Url(address, port, page));
        if (answer.end == TransferEnd::Answered && answer.status == 200) {
            result.code = kDeviceOk;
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

PageResult GetPage(std::string_view address, std::string_view page, int port,
                   const std::string& devicePassword)
{
    if (!ToolsUnit::IsValidIpAddress(address))
        return {};
    if (port != 0)
        return GetPageOnPort(address, port, page, devicePassword);
    PageResult result = GetPageOnPort(address, catalogue::kServicePort, page, devicePassword);
    // Only a unit that could not be reached at all is tried on the fallback port.
    if (result.code == kDeviceNoConnection)
        result = GetPageOnPort(address, catalogue::kFallbackPort, page, devicePassword);
    return result;
}

PostResult PostSettingsOnPortWithStatus(std::string_view address, int port,
                                        const SettingsList& settings,
                                        const std::string& devicePassword)
{
    if (!ToolsUnit::IsValidIpAddress(address))
        return {};
    try {
        HttpClient client;
        client.SetTotalTimeout(kWriteTimeout);
        client.SetHeader(kAuthorizationHeader, BasicAuthorization(devicePassword));
        const Answer answer = client.Post(Url(address, port, catalogue::kSetupPage),
                                          BuildFormBody(settings), kFormContentType);
        // Whatever the unit answers, it took the post.
        const int code = answer.end == TransferEnd::Answered
                             ? kDeviceOk
                             : FailureCode(answer, client.LastStatus());
        return {code, client.LastStatus()};
    } catch (const std::exception&) {
        return {};
    }
}

PostResult PostSettingsWithStatus(std::string_view address, const SettingsList& settings,
                                  const std::string& devicePassword)
{
    if (!ToolsUnit::IsValidIpAddress(address))
        return {};
    const PostResult result =
        PostSettingsOnPortWithStatus(address, catalogue::kServicePort, settings, devicePassword);
    if (result.code != kDeviceNoConnection)
        return result;
    return PostSettingsOnPortWithStatus(address, catalogue::kFallbackPort, settings,
                                        devicePassword);
}

int PostSettingsOnPort(std::string_view address, int port, const SettingsList& settings,
                       const std::string& devicePassword)
{
    return PostSettingsOnPortWithStatus(address, port, settings, devicePassword).code;
}

int PostSettings(std::string_view address, const SettingsList& settings,
                 const std::string& devicePassword)
{
    return PostSettingsWithStatus(address, settings, devicePassword).code;
}

} // namespace vel::HTTPToolsUnit
