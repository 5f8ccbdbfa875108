#pragma once

#include <string>
#include <string_view>

#include "http_client.h"

namespace vel::HTTPToolsUnit {

inline constexpr std::string_view kAuthorizationHeader = "Authorization";

// "Basic " and the Base64 form of ":" + the password: the user name is always empty.
[[nodiscard]] std::string BasicAuthorization(std::string_view devicePassword);

// The page-reading client: a read time-out of 2000 ms, and after a 401 the same request
// once more with the device password.
class TMyHTTPClient : public HttpClient {
public:
    explicit TMyHTTPClient(std::string devicePassword);

protected:
    bool PasswordHandle() override;

private:
    std::string m_devicePassword;
};

} // namespace vel::HTTPToolsUnit
