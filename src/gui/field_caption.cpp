/*
 * Turns a field's name into its Russian caption by exact, case-sensitive comparison, handing back
 * the name itself when none matches.
 */
#include "gui/field_caption.h"

#include <string>

namespace vel::gui {

QString FieldCaption(std::string_view field)
{
    // Both boxes' fields share one caption, so the result alone does not tell which of the two was
    // meant.
    if (field == "NewIPAddressEdit" || field == "NewIPAddressGLEdit")
        return QStringLiteral("IP-адрес");
    if (field == "NewMaskEdit" || field == "NewMaskGLEdit")
        return QStringLiteral("Маска");
    if (field == "NewGWEdit" || field == "NewGWGLEdit")
        return QStringLiteral("Шлюз");
    if (field == "NewDNSEdit")
        return QStringLiteral("DNS сервер");
    if (field == "StreamIPAddrEdit" || field == "StreamIPAddrGLEdit")
        return QStringLiteral("Адрес");
    if (field == "DHCPNameEdit")
        return QStringLiteral("Имя");
    if (field == "SNMPLocEdit")
        return QStringLiteral("Место");
    if (field == "VolumeEdit")
        return QStringLiteral("Громкость");
    if (field == "StreamTypeEdit")
        return QStringLiteral("Тип потока");
    // Names the addressing choice rather than an edit box.
    if (field == "IsIpAddressStatic")
        return QStringLiteral("Использовать следующий IP-адрес");
    if (field == "StreamConnTypeGLEdit")
        return QStringLiteral("Тип");
    if (field == "StreamBitrateGLEdit")
        return QStringLiteral("Полоса");
    // An unlisted name such as "NewDNSGLEdit" comes back unchanged, and an empty one gives an
    // empty text.
    return QString::fromStdString(std::string(field));
}

} // namespace vel::gui
