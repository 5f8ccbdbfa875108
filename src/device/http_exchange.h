#pragma once

#include <string>
#include <string_view>

#include "core/device_result.h"
#include "core/settings_list.h"

// The tool's conversation with one unit's web service. Every call blocks: call it on a
// worker thread only. No call throws; every failure becomes a device result code.
namespace vel::HTTPToolsUnit {

struct PageResult {
    int code = kDeviceOtherFailure;
    std::string text; // the body on success, byte for byte; empty otherwise
    int port = 0;     // the port that answered, or 0 after a failure
};

// Port 0 tries the service port and, only when no connection could be made there, port 80.
[[nodiscard]] PageResult GetPage(std::string_view address, std::string_view page, int port,
                                 const std::string& devicePassword);
// Posts the list to setup.cgi on the service port, else port 80. Any answer counts as success.
[[nodiscard]] int PostSettings(std::string_view address, const SettingsList& settings,
                               const std::string& devicePassword);

// A write's outcome with the status of the unit's last answer (0 when none arrived): a
// post counts as taken whatever the unit answers, so only the status shows a refused password.
struct PostResult {
    int code = kDeviceOtherFailure;
    int lastStatus = 0;
};
// As PostSettings, also telling the status.
[[nodiscard]] PostResult PostSettingsWithStatus(std::string_view address,
                                                const SettingsList& settings,
                                                const std::string& devicePassword);
[[nodiscard]] PostResult PostSettingsOnPortWithStatus(std::string_view address, int port,
                                                      const SettingsList& settings,
                                                      const std::string& devicePassword);

// One attempt on one port.
[[nodiscard]] PageResult GetPageOnPort(std::string_view address, int port, std::string_view page,
                                       const std::string& devicePassword);
[[nodiscard]] int PostSettingsOnPort(std::string_view address, int port,
                                     const SettingsList& settings,
                                     const std::string& devicePassword);

} // namespace vel::HTTPToolsUnit
