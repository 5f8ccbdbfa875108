/*
 * Fills one text template with the build's version and date, the running Qt's version and a
 * password-storage sentence chosen at compile time.
 */
#include "gui/about_text.h"

#include <QtGlobal>

#include "velconfig_version.h"

namespace vel::gui {

QString AboutText()
{
#ifdef Q_OS_WIN
    const QString passwordStore = QStringLiteral(
        "Пароль блоков хранится в диспетчере учётных данных Windows, у текущего пользователя.");
#else
    const QString passwordStore = QStringLiteral(
        "Пароль блоков хранится в хранилище паролей рабочего стола (Secret Service или "
        "KWallet), у текущего пользователя.");
#endif
    // The multi-argument arg() fills every place in one pass, so a percent sequence inside a value
    // stays as it is.
    return QStringLiteral("Конфигуратор ВЕЛ-500\nВерсия %1, сборка от %2\nQt %3\n\n%4")
        .arg(QStringLiteral(VEL_VERSION), QStringLiteral(VEL_BUILD_DATE),
             QString::fromLatin1(qVersion()), passwordStore);
}

} // namespace vel::gui
