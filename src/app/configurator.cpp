/*
 * Builds the program's windows and joins them through Qt signal connections, so that a request
 * raised in one window becomes a call on another. Both constructors end in LinkMainForm, which
 * connects the main window. DiscoverForm and SiteWindow make their windows on first use and
 * connect them in the same step. The main window is the receiver or context of these connections,
 * except the one that quits the application.
 */
#include "app/configurator.h"

#include <QApplication>
#include <QIcon>
#include <QLibraryInfo>

#include "velconfig_version.h"

namespace vel::app {

QtTranslations::QtTranslations()
{
    // When the file cannot be loaded nothing is installed, and Qt's texts stay untranslated.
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
    LinkMainForm();
}

Configurator::Configurator(gui::PasswordStore& passwordStore)
    : m_devicePassword(passwordStore), m_mainForm(m_devicePassword)
{
    LinkMainForm();
}

void Configurator::LinkMainForm()
{
    // The search may make the discovery window, at its first press.
    QObject::connect(&m_mainForm, &gui::TMainForm::searchRequested, &m_mainForm,
                     [this] { DiscoverForm().ShowAndSearch(); });
    QObject::connect(&m_mainForm, &gui::TMainForm::siteWindowRequested, &m_mainForm,
                     [this] { ShowSiteWindow(); });
    // Closing the main window ends the program, even while the discovery window is open.
    QApplication::setQuitOnLastWindowClosed(false);
    // With quitting on the last closed window switched off, this connection is what ends the event
    // loop.
    QObject::connect(&m_mainForm, &gui::TMainForm::Closed, qApp, &QApplication::quit);
}

gui::TDiscoverForm& Configurator::DiscoverForm()
{
    // Connecting inside this check links the window once; a repeated connection would deliver each
    // signal twice.
    if (!m_discoverForm) {
        m_discoverForm = std::make_unique<gui::TDiscoverForm>(m_mainForm);
        QObject::connect(m_discoverForm.get(), &gui::TDiscoverForm::unitChosen, &m_mainForm,
                         &gui::TMainForm::ConnectToUnit);
        QObject::connect(m_discoverForm.get(), &gui::TDiscoverForm::siteTableRequested, &m_mainForm,
                         [this](const std::vector<core::TCEVELDevice>& units) {
                             ShowSiteWindow().ReadUnits(units);
                         });
    }
    return *m_discoverForm;
}

gui::SiteWindow& Configurator::ShowSiteWindow()
{
    gui::SiteWindow& window = SiteWindow();
    // show() alone does not bring an already open window to the front, hence the raise and the
    // activation.
    window.show();
    window.raise();
    window.activateWindow();
    return window;
}

gui::SiteWindow& Configurator::SiteWindow()
{
    if (!m_siteWindow) {
        m_siteWindow = std::make_unique<gui::SiteWindow>(m_devicePassword);
        QObject::connect(m_siteWindow.get(), &gui::SiteWindow::openUnitRequested, &m_mainForm,
                         &gui::TMainForm::OpenUnit);
    }
    return *m_siteWindow;
}

} // namespace vel::app
