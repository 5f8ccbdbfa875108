#pragma once

#include <QTranslator>

#include "gui/device_password.h"
#include "gui/discover_form.h"
#include "gui/main_form.h"

namespace vel {

// Qt's own dialog buttons and texts in Russian, like the rest of the interface.
class QtTranslations {
public:
    QtTranslations();

private:
    QTranslator m_translator;
};

// The configurator as the application starts it: Qt's own texts in Russian, the main window,
// then the hidden discovery window. Closing the main window ends the event loop.
class Configurator {
public:
    Configurator();

    void Show() { m_mainForm.show(); }
    [[nodiscard]] TMainForm& MainForm() { return m_mainForm; }
    [[nodiscard]] discoverunit::TDiscoverForm& DiscoverForm() { return m_discoverForm; }

private:
    QtTranslations m_qtTranslations; // first: the windows' dialogs come up translated
    credentials::DevicePasswordSetting m_devicePassword;
    TMainForm m_mainForm;
    discoverunit::TDiscoverForm m_discoverForm;
};

// The application's title, set before any window exists.
void SetApplicationTitle();

} // namespace vel
