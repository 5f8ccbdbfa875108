/*
 * Puts the results of a plan run into Russian text for the window. RowOutcomeText settles each
 * status other than Written in its first switch, then words a written row by its new address or by
 * how the read-back went. PlanRefusalText words a refused line and borrows AddressInUseText when
 * the refusal carries an address holder. The functions keep no state, so they may be called in any
 * order.
 */
#include "gui/site/plan_outcome_text.h"

#include <QStringList>

#include <string>
#include <vector>

#include "site/targets.h"

namespace vel::gui {
namespace {

// An empty list gives an empty string, and two texts "a" and "b" give "a, b".
QString Joined(const std::vector<std::string>& texts)
{
    QStringList joined;
    for (const std::string& text : texts)
        joined.append(QString::fromStdString(text));
    return joined.join(QStringLiteral(", "));
}

// Address 0 stands for a unit that gets its address automatically, so it is spelled out rather
// than shown as a bare 0.0.0.0.
QString MoveText(std::uint32_t address)
{
    return address == 0 ? QStringLiteral("0.0.0.0 (адрес автоматически)")
                        : QString::fromStdString(site::AddressText(address));
}

QString Detail(const site::RowOutcome& outcome)
{
    // The outcome's own detail is the more exact; the general message for the result code is the
    // fallback when it is empty.
    if (!outcome.detail.empty())
        return QString::fromStdString(outcome.detail);
    return QString::fromUtf8(core::DeviceResultMessage(outcome.device));
}

} // namespace

QString RowOutcomeText(const site::RowOutcome& outcome, const site::PlanRow& row)
{
    using site::RowStatus;
    switch (outcome.status) {
    case RowStatus::NotStarted:
        return QStringLiteral("Не начато");
    case RowStatus::Interrupted:
        return QStringLiteral("Прервано");
    case RowStatus::Unchanged:
        return QStringLiteral("Без изменений");
    case RowStatus::WouldWrite:
        // movesTo is optional, so it is tested before MoveText dereferences it.
        return outcome.movesTo
                   ? QStringLiteral("Будет записан, новый адрес ") + MoveText(*outcome.movesTo)
                   : QStringLiteral("Будет записан");
    case RowStatus::ReadFailed:
        return QStringLiteral("Не прочитан: ") + Detail(outcome);
    case RowStatus::WriteFailed:
        return QStringLiteral("Не записан: ") + Detail(outcome);
    case RowStatus::UnusableSettings:
        return QStringLiteral("Настройки блока не подходят: ") + Detail(outcome);
    case RowStatus::KindMismatch:
        return QStringLiteral("Блок типа %1 не имеет полей %2")
            .arg(QString::fromStdString(outcome.unitKind), Joined(outcome.fields));
    case RowStatus::MacMismatch:
        // No answer at all gets its own sentence, since the one below would have an empty list in
        // the place of %2.
        if (outcome.answeredBy.empty())
            return QStringLiteral("Проверка MAC: по адресу %1 никто не ответил на поиск")
                .arg(QString::fromStdString(row.address));
        return QStringLiteral("Проверка MAC: по адресу %1 отвечает %2, а не только %3")
            .arg(QString::fromStdString(row.address), Joined(outcome.answeredBy),
                 QString::fromStdString(row.mac));
    // Written alone leaves the switch; its text depends on movesTo and verified below.
    case RowStatus::Written:
        break;
    }
    // The new address comes before verified: a moved row gets this text whatever the read-back
    // says.
    if (outcome.movesTo)
        return QStringLiteral("Записан, новый адрес ") + MoveText(*outcome.movesTo);
    switch (outcome.verified) {
    case site::Verification::Shown:
        return QStringLiteral("Записан и проверен");
    case site::Verification::NotShown:
        return QStringLiteral("Записан, но блок показывает другое в полях ") +
               Joined(outcome.fields);
    case site::Verification::ReadBackFailed:
        return QStringLiteral("Записан, но не прочитан снова: ") + Detail(outcome);
    case site::Verification::NotChecked:
        break;
    }
    return QStringLiteral("Записан, не проверен (прервано)");
}

QString AddressInUseText(const site::AddressHolder& holder)
{
    QString what;
    // From the most telling to the least: the unit's known name, then the port that answered, then
    // ping when the port is 0.
    if (holder.knownUnit)
        what = QString::fromStdString(*holder.knownUnit);
    else if (holder.answer.port != 0)
        what = QStringLiteral("отвечает на порту %1").arg(holder.answer.port);
    else
        what = QStringLiteral("отвечает на ping");
    return QStringLiteral("Адрес %1 занят (%2)")
        .arg(QString::fromStdString(site::AddressText(holder.address)), what);
}

QString PlanRefusalText(const site::PlanRefusal& refusal)
{
    // With a holder present its text takes the place of refusal.reason, which is not shown.
    if (refusal.addressInUse)
        return QStringLiteral("Строка %1, поле %2: %3")
            .arg(refusal.line)
            .arg(QString::fromStdString(refusal.column), AddressInUseText(*refusal.addressInUse));
    // The line number fills %1 first; the two texts then fill %2 and %3 in one pass, so a "%1"
    // inside a reason is not taken for a placeholder.
    return QStringLiteral("Строка %1, поле %2: %3")
        .arg(refusal.line)
        .arg(QString::fromStdString(refusal.column), QString::fromStdString(refusal.reason));
}

} // namespace vel::gui
