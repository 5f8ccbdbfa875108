#pragma once

#include <memory>

#include <QTranslator>

#include "gui/device_password.h"
#include "gui/discover_form.h"
#include "gui/main_form.h"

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
// need it). Closing the main window ends the event loop.
class Configurator {
public:
    Configurator();

    void Show() { m_mainForm.show(); }
    [[nodiscard]] gui::TMainForm& MainForm() { return m_mainForm; }
    [[nodiscard]] gui::TDiscoverForm& DiscoverForm();

private:
    QtTranslations m_qtTranslations; // first: the windows' dialogs come up translated
    gui::DevicePasswordSetting m_devicePassword;
    gui::TMainForm m_mainForm;
    std::unique_ptr<gui::TDiscoverForm> m_discoverForm;
};

// The application's name, version and icon, set before any window exists.
void SetApplicationIdentity();

} // namespace vel::app
