#include "app/configurator.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>

#include "velconfig_version.h"

namespace vel::app {

QtTranslations::QtTranslations()
{
    if (m_translator.load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&m_translator);
}

void SetApplicationIdentity()
{
    QApplication::setApplicationName(QStringLiteral("Конфигуратор ВЕЛ-500 IP"));
    QApplication::setApplicationVersion(QStringLiteral(VEL_VERSION));
    // Every window's and the taskbar's icon, drawn for each size it is shown at.
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/velconfig/icon-%1.png").arg(size));
    QApplication::setWindowIcon(icon);
}

Configurator::Configurator() : m_mainForm(m_devicePassword)
{
    m_mainForm.SetDiscoverForm([this]() -> gui::TDiscoverForm& { return DiscoverForm(); });
    // Closing the main window ends the program, even while the discovery window is open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&m_mainForm, &gui::TMainForm::Closed, qApp, &QApplication::quit);
}

gui::TDiscoverForm& Configurator::DiscoverForm()
{
    if (!m_discoverForm)
        m_discoverForm = std::make_unique<gui::TDiscoverForm>(m_mainForm);
    return *m_discoverForm;
}

} // namespace vel::app
