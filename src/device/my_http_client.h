#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "device/http_client.h"

namespace vel::device {

inline constexpr std::string_view kAuthorizationHeader = "Authorization";
// The longest a page read may take, its repeat with the password included.
inline constexpr std::chrono::seconds kPageReadTimeout(30);

// "Basic " and the Base64 form of ":" + the password: the user name is always empty.
[[nodiscard]] std::string BasicAuthorization(std::string_view devicePassword);

// The page-reading client: a read time-out of 2000 ms, at most kPageReadTimeout in all,
// and after a 401 the same request once more with the device password.
class TMyHTTPClient : public HttpClient {
public:
    explicit TMyHTTPClient(std::string devicePassword);

protected:
    bool PasswordHandle() override;

private:
    std::string m_devicePassword;
};

} // namespace vel::device
