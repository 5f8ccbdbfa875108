#include "gui/window_font.h"

#include <QDir>
#include <QFontDatabase>
#include <QStringList>

namespace vel::gui {
namespace {

const QString kTahoma = QStringLiteral("Tahoma");
constexpr int kPixelSize = 11;

} // namespace

bool LoadTahomaWhereMissing(const QString& directory)
{
    if (QFontDatabase::families().contains(kTahoma, Qt::CaseInsensitive))
        return true;
    bool loaded = false;
    const QDir fonts(directory);
    for (const QString& file : {QStringLiteral("tahoma.ttf"), QStringLiteral("tahomabd.ttf")}) {
        if (fonts.exists(file))
            loaded |= QFontDatabase::addApplicationFont(fonts.filePath(file)) != -1;
    }
    return loaded;
}

QFont WindowFont()
{
    // Once per process: a loaded face stays with the program.
    static const bool tahomaAvailable = LoadTahomaWhereMissing(kWineFontsDir);
    QFont font;
    // Narrow faces where Tahoma is missing; with Tahoma, none to look up at start.
    if (tahomaAvailable)
        font.setFamily(kTahoma);
    else
        font.setFamilies({kTahoma, QStringLiteral("DejaVu Sans Condensed"),
                          QStringLiteral("Liberation Sans Narrow"),
                          QStringLiteral("Liberation Sans")});
    font.setPixelSize(kPixelSize);
    return font;
}

} // namespace vel::gui
