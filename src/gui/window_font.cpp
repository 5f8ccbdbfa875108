#include "gui/window_font.h"

#include <QDir>
#include <QFontDatabase>
#include <QStringList>

#ifdef Q_OS_WIN
#include <bit>

#include <QFile>
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace vel::gui {
namespace {

const QString kTahoma = QStringLiteral("Tahoma");
constexpr int kPixelSize = 11;

// Where Wine's fonts are for the program: the Unix folder itself, or under Wine its DOS name
// (Z:\usr\share\wine\fonts by default), whatever drive the program was started from.
QString WineFontsDir()
{
#ifdef Q_OS_WIN
    using ToDosName = WCHAR*(CDECL*)(const char*);
    const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    const FARPROC entry =
        kernel != nullptr ? GetProcAddress(kernel, "wine_get_dos_file_name") : nullptr;
    if (entry != nullptr) {
        WCHAR* dosName =
            std::bit_cast<ToDosName>(entry)(QFile::encodeName(kWineFontsDir).constData());
        if (dosName != nullptr) {
            const QString directory = QString::fromWCharArray(dosName);
            HeapFree(GetProcessHeap(), 0, dosName);
            return directory;
        }
    }
#endif
    return kWineFontsDir;
}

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
    static const bool tahomaAvailable = LoadTahomaWhereMissing(WineFontsDir());
    QFont font;
    // Narrow faces where Tahoma is missing; with Tahoma, none to look up at start.
    if (tahomaAvailable)
        font.setFamily(kTahoma);
    else
        font.setFamilies({kTahoma, QStringLiteral("DejaVu Sans Condensed"),
                          QStringLiteral("Liberation Sans Narrow"),
                          QStringLiteral("Liberation Sans")});
    font.setPixelSize(kPixelSize);
    // The layout is measured in the face's design widths: stems on whole pixels, advances
    // unrounded. Hinted in full, Tahoma's letters at 11 px grow by up to a pixel each, and
    // at any screen scale, as Qt lays text out at the logical size. Qt's GDI engine hints in
    // full whatever is asked; its FreeType and DirectWrite engines follow the choice.
    font.setHintingPreference(QFont::PreferVerticalHinting);
    return font;
}

} // namespace vel::gui
