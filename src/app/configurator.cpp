#include "configurator.h"

#include <QApplication>
#include <QLibraryInfo>

namespace vel {

QtTranslations::QtTranslations()
{
    if (m_translator.load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&m_translator);
}

void SetApplicationTitle()
{
    QApplication::setApplicationName(QStringLiteral("Конфигуратор ВЕЛ-500 IP"));
}

Configurator::Configurator() : m_mainForm(m_devicePassword), m_discoverForm(m_mainForm)
{
    m_mainForm.SetDiscoverForm(&m_discoverForm);
    // Closing the main window ends the program, even while the discovery window is open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&m_mainForm, &TMainForm::Closed, qApp, &QApplication::quit);
}

} // namespace vel
