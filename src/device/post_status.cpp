/*
 * Posts a settings list as a form to a unit's web service and gives a result code with the HTTP
 * status of the last answer. The two-port entry point goes through the one-port function, first on
 * the service port, then on the fallback port. Each try makes its own client, so no header or
 * status carries over. An invalid address or a caught exception gives a default-constructed
 * result.
 */
#include <chrono>
#include <exception>

#include "core/address_rules.h"
#include "core/form_body.h"
#include "core/parameter_catalogue.h"
#include "http_client.h"
#include "http_exchange.h"
#include "my_http_client.h"

namespace vel::HTTPToolsUnit {
namespace {

// The write waits long for the unit's answer, but never for ever.
constexpr std::chrono::seconds kWriteTimeout(30);
constexpr std::string_view kFormContentType = "application/x-www-form-urlencoded";
constexpr int kStatusUnauthorized = 401;
constexpr int kStatusNotFound = 404;

// The address goes into the URL without leading zeros: libcurl reads "010" as octal.
std::string SetupUrl(std::string_view address, int port)
{
    // Indexing four octets relies on the callers having checked the address with IsValidIpAddress.
    const auto octets = ToolsUnit::SplitToOctetStrings(address);
    return "http://" + octets[0] + "." + octets[1] + "." + octets[2] + "." + octets[3] + ":" +
           std::to_string(port) + "/" + std::string(catalogue::kSetupPage);
}

// Only a broken transfer looks at lastStatus. An answered 401 or 404 still gives kDeviceOk, so a
// caller must read the status to see a refusal.
int PostFailureCode(const Answer& answer, int lastStatus)
{
    switch (answer.end) {
    case TransferEnd::Answered:
        return kDeviceOk; // whatever the unit answers, it took the post
    case TransferEnd::NotConnected:
        return kDeviceNoConnection;
    case TransferEnd::Failed:
        return kDeviceOtherFailure;
    case TransferEnd::Broken:
        break;
    }
    if (lastStatus == kStatusUnauthorized)
        return kDeviceAuthRefused;
    if (lastStatus == kStatusNotFound)
        return kDevicePageNotFound;
    return kDeviceOtherFailure;
}

} // namespace

PostResult PostSettingsOnPortWithStatus(std::string_view address, int port,
                                        const SettingsList& settings,
                                        const std::string& devicePassword)
{
    if (!ToolsUnit::IsValidIpAddress(address))
        return {};
    try {
        HttpClient client;
        client.SetTotalTimeout(kWriteTimeout);
        // The password goes with the first request, so the form is not posted once without it.
        client.SetHeader(kAuthorizationHeader, BasicAuthorization(devicePassword));
        const Answer answer =
            client.Post(SetupUrl(address, port), BuildFormBody(settings), kFormContentType);
        return {PostFailureCode(answer, client.LastStatus()), client.LastStatus()};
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
    // After any other failure the unit may already have taken the write, and a second post could
    // repeat it.
    if (result.code != kDeviceNoConnection)
        return result;
    return PostSettingsOnPortWithStatus(address, catalogue::kFallbackPort, settings,
                                        devicePassword);
}

} // namespace vel::HTTPToolsUnit
