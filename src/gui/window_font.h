#pragma once

#include <QFont>
#include <QString>

namespace vel::gui {

// Where Debian's fonts-wine puts Wine's free Tahoma, made to Tahoma's metrics. It lies
// outside fontconfig's folders, so the program loads it itself.
inline const QString kWineFontsDir = QStringLiteral("/usr/share/wine/fonts");

// Adds the Tahoma faces of directory to the program's fonts when no Tahoma is installed.
// True when a Tahoma family is available afterwards.
bool LoadTahomaWhereMissing(const QString& directory);

// The windows' font: Tahoma at 11 pixels, the face and size the fixed layout is measured
// for, loaded from kWineFontsDir where it is not installed; narrow faces where neither
// has it.
[[nodiscard]] QFont WindowFont();

} // namespace vel::gui
