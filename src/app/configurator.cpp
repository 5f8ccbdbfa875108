#include "app/configurator.h"

#include <QApplication>
#include <QLibraryInfo>

namespace vel::app {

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
