#pragma once

#include <QString>
#include <QStringList>

#include "site/inventory.h"

namespace vel::gui {

// A read as the site window shows it and its saved file keeps it: inventory's record as values
// rather than spreadsheet text, the unit's bytes as text.
struct SiteRowText {
    QString address;
    QString mac;     // empty without the search's answer
    QString kind;    // the search's type name, else the main window's word for the read's kind
    QString version; // empty without the search's answer
    QString name;    // the name the unit answers the search with, else its DHCP name
    QString location;
    QString result;     // "OK", or why the read failed
    QStringList fields; // the window's fields after the fill, in the order of core::FieldNames()
};

[[nodiscard]] SiteRowText RowText(const site::InventoryRow& row);

} // namespace vel::gui
