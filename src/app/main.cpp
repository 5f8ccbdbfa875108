#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include "gui/device_password.h"
#include "gui/discover_form.h"
#include "gui/main_form.h"

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Конфигуратор ВЕЛ-500 IP"));
    // Qt's own dialog buttons in Russian, like the rest of the interface.
    QTranslator qtTranslator;
    if (qtTranslator.load(QStringLiteral("qtbase_ru"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    vel::credentials::DevicePasswordSetting devicePassword;
    vel::TMainForm mainForm(devicePassword);
    vel::discoverunit::TDiscoverForm discoverForm(mainForm);
    mainForm.SetDiscoverForm(&discoverForm);
    // Closing the main window ends the program, even while the discovery window is open.
    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&mainForm, &vel::TMainForm::Closed, &application, &QApplication::quit);
    mainForm.show();
    return QApplication::exec();
}
