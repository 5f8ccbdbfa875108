/*
 * Turns a refused write into the Russian sentence the user reads: the problem picks the sentence
 * and FieldCaption supplies the field's name in it. A separate function words a read-out that
 * lacks a network octet. Each sentence opens by saying that the settings were not written.
 */
#include "gui/write_refusal_text.h"

#include "gui/field_caption.h"

namespace vel::gui {

QString WriteRefusalText(const core::EditRefusal& refusal)
{
    using core::FieldProblem;
    const QString caption = FieldCaption(refusal.field);
    switch (refusal.problem) {
    case FieldProblem::NotAMask:
        return QStringLiteral("Настройки не записаны: в поле «%1» нет правильной маски подсети")
            .arg(caption);
    case FieldProblem::GatewayOutsideSubnet:
        return QStringLiteral("Настройки не записаны: адрес в поле «%1» не из подсети блока")
            .arg(caption);
    case FieldProblem::WrongStreamAddress:
        return QStringLiteral("Настройки не записаны: адрес в поле «%1» не подходит к типу вещания")
            .arg(caption);
    case FieldProblem::NotWrittenByKind:
        return QStringLiteral("Настройки не записаны: поле «%1» не записывается в этот блок")
            .arg(caption);
    // The second placeholder adds the comma and full stop to the permitted signs for SNMPLocEdit
    // and is empty for other fields.
    case FieldProblem::NotLatinText:
        return QStringLiteral(
                   "Настройки не записаны: в поле «%1» допустимы только латинские буквы, "
                   "цифры и знаки «_», «-»%2")
            .arg(caption,
                 refusal.field == "SNMPLocEdit" ? QStringLiteral(", «,», «.»") : QString());
    // Leaves the switch for the sentence below it, which also serves a value without a case.
    case FieldProblem::NoAddress:
        break;
    }
    return QStringLiteral("Настройки не записаны: в поле «%1» нет правильного IP-адреса")
        .arg(caption);
}

QString MissingNetworkOctetText(const std::string& octet)
{
    return QStringLiteral("Настройки не записаны: блок не сообщил свой адрес, маску и шлюз "
                          "(нет значения %1)")
        .arg(QString::fromStdString(octet));
}

} // namespace vel::gui
