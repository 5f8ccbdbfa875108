#pragma once

#include <stop_token>
#include <string>
#include <string_view>

#include "core/device_result.h"
#include "core/settings_list.h"

// The tool's conversation with one unit's web service. Every call blocks: call it on a
// worker thread only. No call throws; every failure becomes a device result. A stop request
// ends a call under way at once, as an other failure.
namespace vel::device {

struct PageResult {
    core::DeviceResult code = core::DeviceResult::OtherFailure;
    std::string text; // the body on success, byte for byte; empty otherwise
    int port = 0;     // the port that answered, or 0 after a failure
};

// Port 0 tries the service port and, only when no connection could be made there, port 80;
// any other port is the one port tried.
[[nodiscard]] PageResult GetPage(std::string_view address, std::string_view page, int port,
                                 const std::string& devicePassword, std::stop_token stop = {});

struct WriteResult {
    // Any whole answer counts as taken, except a 401: the unit refused the password.
    core::DeviceResult code = core::DeviceResult::OtherFailure;
    int httpStatus = 0; // the status of the unit's last answer, 0 when none arrived
    // What the operator is told: set when the unit surely did not take the write (refused
    // password, no connection), empty when it took the write or may have.
    std::string message;
};

// Posts the list to setup.cgi on the service port and, only when no connection could be made
// there, on port 80.
[[nodiscard]] WriteResult PostSettings(std::string_view address, const core::SettingsList& settings,
                                       const std::string& devicePassword,
                                       std::stop_token stop = {});

} // namespace vel::device
