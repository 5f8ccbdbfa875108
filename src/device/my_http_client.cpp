#include "device/my_http_client.h"

#include <chrono>
#include <utility>

#include "device/base64.h"

namespace vel::device {

std::string BasicAuthorization(std::string_view devicePassword)
{
    std::string credentials = ":";
    credentials.append(devicePassword);
    return "Basic " + Base64Encode(credentials);
}

TMyHTTPClient::TMyHTTPClient(std::string devicePassword)
    : m_devicePassword(std::move(devicePassword))
{
    SetIdleTimeout(std::chrono::milliseconds(2000));
    // A unit that sends a byte now and then never trips the idle time-out; this bound ends
    // every page read.
    SetTotalTimeout(kPageReadTimeout);
}

bool TMyHTTPClient::PasswordHandle()
{
    // A request that already carried the credentials is not repeated: its 401 is final.
    if (HasHeader(kAuthorizationHeader))
        return false;
    SetHeader(kAuthorizationHeader, BasicAuthorization(m_devicePassword));
    return true;
}

} // namespace vel::device
