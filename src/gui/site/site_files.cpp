/*
 * Reads a site file through site::ReadBoundedFile and turns each kind of failure into a short
 * Russian reason that a caller can put into its own message.
 */
#include "gui/site/site_files.h"

#include <cerrno>

#include "site/bounded_file.h"
#include "site/job_defaults.h"

namespace vel::gui {

// why is set only on failure; on success it keeps what the caller had in it.
std::optional<QByteArray> ReadSiteFile(const QString& path, QString& why)
{
    const site::BoundedFile file =
        site::ReadBoundedFile(path.toStdString(), site::kMaxSiteFileBytes);
    using Problem = site::BoundedFile::Problem;
    switch (file.problem) {
    case Problem::None:
        // The length is passed explicitly, so zero bytes in the content do not cut it short.
        return QByteArray(file.content.data(), static_cast<qsizetype>(file.content.size()));
    case Problem::CannotOpen:
        why = file.error == ENOENT   ? QStringLiteral("файла нет")
              : file.error == EACCES ? QStringLiteral("нет прав на чтение")
                                     : QStringLiteral("ошибка %1").arg(file.error);
        break;
    case Problem::CannotRead:
        why = QStringLiteral("ошибка чтения %1").arg(file.error);
        break;
    case Problem::Directory:
        why = QStringLiteral("это папка");
        break;
    case Problem::NotRegular:
        why = QStringLiteral("это не обычный файл");
        break;
    case Problem::TooLarge:
        // The shift turns bytes into whole megabytes, rounding down: 1048576 gives 1.
        why = QStringLiteral("файл больше %1 МБ").arg(site::kMaxSiteFileBytes >> 20);
        break;
    }
    return std::nullopt;
}

} // namespace vel::gui
