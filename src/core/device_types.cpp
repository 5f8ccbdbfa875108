/*
 * Maps a unit's type code to its name through one shared table, built on first use.
 */
#include "core/device_types.h"

namespace vel::core {

const SettingsList& DeviceTypes()
{
    // Codes 0 and 6 are both terminal units.
    static const SettingsList table({
        "0=ВЕЛ-500 ТН",
        "4=ВЕЛ-500 ГЛ",
        "6=ВЕЛ-500 ТН",
        "240=ВЕЛ-500 ТН/Ф",
        "241=ВЕЛ-500 ДКС",
        "242=ВЕЛ-500 ГЛ-Р",
    });
    return table;
}

std::string LookupDeviceType(std::string_view typeCodeKey)
{
    return DeviceTypes().Value(typeCodeKey);
}

std::string TypeCodeKey(unsigned char typeCode)
{
    // The byte is promoted to int, so 240 gives "240" and not a character.
    return std::to_string(typeCode);
}

} // namespace vel::core
