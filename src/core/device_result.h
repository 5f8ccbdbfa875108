#pragma once

#include <string_view>

namespace vel {

// The outcome of every exchange with a unit's web service.
enum DeviceResult : int {
    kDeviceOk = 0,
    kDeviceAuthRefused = 1,
    kDeviceNoConnection = 2,
    kDevicePageNotFound = 3,
    kDeviceOtherFailure = 4,
};

inline constexpr std::string_view kMessageAuthRefused = "Ошибка авторизации";
inline constexpr std::string_view kMessageNoConnection = "Нет ответа от ВЕЛ IP";
inline constexpr std::string_view kMessagePageNotFound = "Неправильный запрос";
inline constexpr std::string_view kMessageOtherFailure = "Неизвестная ошибка";
inline constexpr std::string_view kMessageKindUnknown = "Не определен тип ВЕЛ";
inline constexpr std::string_view kMessageBadAddress =
    "Не указан IP адрес или IP-адрес неправильный!";

// The operator message for a failed device result code (any code but 1..3 gives the last one).
[[nodiscard]] constexpr std::string_view DeviceResultMessage(int code)
{
    switch (code) {
    case kDeviceAuthRefused:
        return kMessageAuthRefused;
    case kDeviceNoConnection:
        return kMessageNoConnection;
    case kDevicePageNotFound:
        return kMessagePageNotFound;
    default:
        return kMessageOtherFailure;
    }
}

} // namespace vel
