#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The files the site window opens (plans, backups, sites), read as velctl reads them.
namespace vel::gui {

// The bytes of a regular file of at most site::kMaxSiteFileBytes. Anything else (a folder, a
// FIFO, a device, a larger file) is refused by what it is, never read, and opening never
// waits: nullopt then, with why in the window's words.
[[nodiscard]] std::optional<QByteArray> ReadSiteFile(const QString& path, QString& why);

} // namespace vel::gui
