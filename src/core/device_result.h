#pragma once

#include <string_view>

namespace vel::core {

// The outcome of every exchange with a unit's web service. The values are velctl's exit codes.
enum class DeviceResult : int {
    Ok = 0,
    AuthRefused = 1,
    NoConnection = 2,
    PageNotFound = 3,
    OtherFailure = 4,
    KindUnknown = 5, // the configuration page was read, the status page was not
};

inline constexpr std::string_view kMessageAuthRefused = "Ошибка авторизации";
inline constexpr std::string_view kMessageNoConnection = "Нет ответа от ВЕЛ IP";
inline constexpr std::string_view kMessagePageNotFound = "Неправильный запрос";
inline constexpr std::string_view kMessageOtherFailure = "Неизвестная ошибка";
inline constexpr std::string_view kMessageKindUnknown = "Не определен тип ВЕЛ";
inline constexpr std::string_view kMessageBadAddress =
    "Не указан IP адрес или IP-адрес неправильный!";

// The operator's message for a result; empty for success.
[[nodiscard]] constexpr std::string_view DeviceResultMessage(DeviceResult code)
{
    switch (code) {
    case DeviceResult::Ok:
        return {};
    case DeviceResult::AuthRefused:
        return kMessageAuthRefused;
    case DeviceResult::NoConnection:
        return kMessageNoConnection;
    case DeviceResult::PageNotFound:
        return kMessagePageNotFound;
    case DeviceResult::KindUnknown:
        return kMessageKindUnknown;
    case DeviceResult::OtherFailure:
        break;
    }
    return kMessageOtherFailure;
}

} // namespace vel::core
