#pragma once

#include <memory>

#include <QTranslator>

#include "gui/device_password.h"
#include "gui/discover_form.h"
#include "gui/main_form.h"
#include "gui/site/site_window.h"

namespace vel::app {

// Qt's own dialog buttons and texts in Russian, like the rest of the interface.
class QtTranslations {
public:
    QtTranslations();

private:
    QTranslator m_translator;
};

// The configurator as the application starts it: Qt's own texts in Russian, the main window,
// and the hidden discovery window, made when it is first needed (the first frame does not
// need it), and the site window, made when first opened. The windows know nothing of each
// other: "Поиск блока" shows the discovery window, a unit chosen there goes to the main
// window, "Объект..." and "Все в таблицу объекта" show the site window, and a unit opened in
// the site table connects in the main window, all through the links made here.
// Closing the main window ends the event loop.
class Configurator {
public:
    // The device password kept in the system credential store.
    Configurator();
    // Kept in the given store, which must outlive the configurator.
    explicit Configurator(gui::PasswordStore& passwordStore);

    void Show() { m_mainForm.show(); }
    [[nodiscard]] gui::TMainForm& MainForm() { return m_mainForm; }
    [[nodiscard]] gui::TDiscoverForm& DiscoverForm();
    [[nodiscard]] gui::SiteWindow& SiteWindow();

private:
    void LinkMainForm();
    gui::SiteWindow& ShowSiteWindow();

    QtTranslations m_qtTranslations; // first: the windows' dialogs come up translated
    gui::DevicePasswordSetting m_devicePassword;
    gui::TMainForm m_mainForm;
    std::unique_ptr<gui::TDiscoverForm> m_discoverForm;
    // Last: it goes first, finishing the writes under way before the password setting goes.
    std::unique_ptr<gui::SiteWindow> m_siteWindow;
};

// The application's name, version and icon, set before any window exists.
void SetApplicationIdentity();

} // namespace vel::app
