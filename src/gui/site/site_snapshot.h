#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <map>
#include <optional>
#include <vector>

#include "site/inventory.h"

// The saved site, a *.velsite file: each unit as the site window showed it after its last read,
// so that reading the site again tells the installer which units came, went, moved or changed.
namespace vel::gui {

// One unit that was read. Texts are as the site window shows them (the unit's bytes decoded).
struct SnapshotUnit {
    QString mac;     // the search's answer; empty when the site was read without the search
    QString address; // dotted IPv4
    QString kind;
    QString version;
    QString name;
    QString location;
    // The window's fields after the fill, by object name, as FIELD=VALUE takes them; the fields
    // of the other kind's box are empty.
    std::map<QString, QString> fields;
    QDateTime lastRead; // invalid when not known

    friend bool operator==(const SnapshotUnit&, const SnapshotUnit&) = default;
};

// A unit is known by its MAC, in capitals. A unit read without the search has none, so it is
// known by its address, as "IP:" and the address, which no MAC can equal: such a unit cannot be
// seen to move, only to change.
[[nodiscard]] QString UnitKey(const SnapshotUnit& unit);

struct SiteSnapshot {
    std::vector<SnapshotUnit> units;

    friend bool operator==(const SiteSnapshot&, const SiteSnapshot&) = default;
};

// The unit of a read row; nullopt for a row whose read failed, since only a read unit's fields
// are known.
[[nodiscard]] std::optional<SnapshotUnit> SnapshotOf(const site::InventoryRow& row,
                                                     const QDateTime& readAt);
// The read rows, in their order; the others are left out.
[[nodiscard]] SiteSnapshot TakeSnapshot(const std::vector<site::InventoryRow>& rows,
                                        const QDateTime& readAt);

// The file's text: {"format": "velsite", "version": 1, "units": [...]}.
[[nodiscard]] QByteArray SiteFileBytes(const SiteSnapshot& snapshot);
// Writes the file whole or leaves the one there untouched. Gives the operator's error text,
// empty when saved.
[[nodiscard]] QString SaveSite(const SiteSnapshot& snapshot, const QString& path);

struct SiteFileRead {
    SiteSnapshot snapshot;
    QString error; // the operator's text; empty when the file was read
};
// Refuses, with the reason, anything that is not a site file this program wrote or can read:
// not JSON, another format, a later version, a value of the wrong type, an address that is no
// address, more than site::kMaxSiteFileBytes.
[[nodiscard]] SiteFileRead ParseSite(const QByteArray& bytes);
[[nodiscard]] SiteFileRead LoadSite(const QString& path);

struct FieldChange {
    QString field; // "kind", "version", "name", "location" or a window field's object name
    QString before;
    QString after;

    friend bool operator==(const FieldChange&, const FieldChange&) = default;
};

enum class UnitStatus {
    Kept,    // in the file and read now; listed when it moved or a field changed
    New,     // answers now, not in the file
    Missing, // in the file; nothing answers for it now
    Unread,  // in the file and answers now, but its read failed or was cut: nothing to compare
};

struct UnitChange {
    UnitStatus status = UnitStatus::Kept;
    QString mac;                     // empty when neither the file nor the search knows it
    QString address;                 // where it answers now; empty when missing
    QString savedAddress;            // where the file has it; empty when new
    QString result;                  // the read's outcome now, as the table shows it
    std::vector<FieldChange> fields; // since the file, in the table's column order

    [[nodiscard]] bool Moved() const
    {
        return !address.isEmpty() && !savedAddress.isEmpty() && address != savedAddress;
    }
};

struct SiteChanges {
    std::vector<UnitChange> units; // in address order, the file's address for a missing unit
};

// What changed since the file, for the rows of a site read now (listed or not). An installer
// wants each difference once and no false alarms, so:
// - a unit is found again by its MAC, wherever it answers now (moved), else at its address
//   when one side knows no MAC (the same unit as far as can be told); a unit with another MAC
//   at its address is another unit, and the saved one is missing unless found elsewhere;
// - a unit whose read fails now (password refused, cut short) is Unread, not missing: only an
//   address where nothing answers, neither HTTP nor the search, makes a unit missing;
// - the search's values (MAC, kind, version, name) are compared only when both reads had the
//   search or both lacked it: without it they come from the unit's settings instead;
// - a unit that neither moved nor changed is not listed.
// The rows should be a whole read: a saved unit whose address was never read is missing.
[[nodiscard]] SiteChanges CompareSite(const SiteSnapshot& saved,
                                      const std::vector<site::InventoryRow>& readNow);

} // namespace vel::gui
