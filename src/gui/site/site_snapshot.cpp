/*
 * Saves a read of a site as JSON, loads it back and compares it with a later read. TakeSnapshot
 * keeps the units that were read, SaveSite and LoadSite move them through a file, and CompareSite
 * pairs saved units with present rows and lists the differences. Loading is all or nothing: one
 * damaged unit refuses the whole file with a message that names it. Both the saved and the present
 * side are built from RowText through UnitOf, so their values can be compared as plain text.
 */
#include "gui/site/site_snapshot.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSaveFile>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "gui/site/site_files.h"
#include "gui/site/site_row_text.h"
#include "site/job_defaults.h"
#include "site/targets.h"

namespace vel::gui {
namespace {

const QString kFormat = QStringLiteral("velsite");
// ParseSite accepts this number and no other, so raising it makes files saved before unreadable
// unless the parser learns to take them.
constexpr int kVersion = 1;
// Far beyond any version this program will write; a larger number is a damaged file.
constexpr double kLargestVersion = 1e9;

const QString kNotSiteFile = QStringLiteral("Файл не является файлом объекта");
const QString kUnsupportedVersion = QStringLiteral("Версия файла объекта %1 не поддерживается");
const QString kDamaged = QStringLiteral("Файл объекта повреждён: %1");
const QString kTooLarge = QStringLiteral("Файл слишком велик для файла объекта (больше %1 МБ)");
const QString kCannotOpen = QStringLiteral("Не удалось открыть файл объекта: %1");
const QString kCannotSave = QStringLiteral("Не удалось сохранить файл объекта: %1");
// Keeps a key made from an address apart from one made from a MAC.
const QString kAddressKeyPrefix = QStringLiteral("IP:");

// Signed, as QByteArray::size() is, so that the two compare without a conversion.
constexpr qsizetype kMaxBytes = static_cast<qsizetype>(site::kMaxSiteFileBytes);
const qsizetype kMaxMegabytes = kMaxBytes >> 20;

namespace key {
// These words are the file's format: changing one makes saved files unreadable or loses the
// member. Some also name the changed field in a FieldChange.
const QString kFormat = QStringLiteral("format");
const QString kVersion = QStringLiteral("version");
const QString kUnits = QStringLiteral("units");
const QString kMac = QStringLiteral("mac");
const QString kAddress = QStringLiteral("address");
const QString kKind = QStringLiteral("kind");
const QString kUnitVersion = QStringLiteral("version");
const QString kName = QStringLiteral("name");
const QString kLocation = QStringLiteral("location");
const QString kFields = QStringLiteral("fields");
const QString kLastRead = QStringLiteral("lastRead");
} // namespace key

QString FieldName(std::string_view field)
{
    // The length is passed because a string_view need not end in a zero byte.
    return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

SiteFileRead Refused(const QString& error)
{
    // The snapshot stays empty beside the error; a successful read has an empty error instead.
    return {{}, error};
}

// ---- the file ------------------------------------------------------------------------------

QJsonObject UnitObject(const SnapshotUnit& unit)
{
    QJsonObject fields;
    for (const auto& [name, value] : unit.fields)
        fields.insert(name, value);
    return {
        {key::kMac, unit.mac},
        {key::kAddress, unit.address},
        {key::kKind, unit.kind},
        {key::kUnitVersion, unit.version},
        {key::kName, unit.name},
        {key::kLocation, unit.location},
        {key::kFields, fields},
        // In UTC, so a file saved in one time zone reads the same in another.
        {key::kLastRead,
         unit.lastRead.isValid() ? unit.lastRead.toUTC().toString(Qt::ISODateWithMs) : QString()},
    };
}

// Takes a text member that may be absent; false when it is there but no text.
bool TakeText(const QJsonObject& object, const QString& name, QString& text)
{
    const QJsonValue value = object.value(name);
    // An absent member leaves text as it was. A JSON null is present but no string, so it is
    // refused below.
    if (value.isUndefined())
        return true;
    if (!value.isString())
        return false;
    text = value.toString();
    return true;
}

// The unit numbered `number` (from 1, as an operator counts), or why it cannot be read.
std::optional<SnapshotUnit> ParseUnit(const QJsonValue& value, qsizetype number, QString& error)
{
    const QString unitNumber = QString::number(number);
    if (!value.isObject()) {
        error = kDamaged.arg(QStringLiteral("блок %1 не описан как блок").arg(unitNumber));
        return std::nullopt;
    }
    const QJsonObject object = value.toObject();
    SnapshotUnit unit;
    // Each pair ties a member's name to the string it fills, so the five optional texts share one
    // check and one message.
    for (const auto& [name, text] :
         {std::pair{&key::kMac, &unit.mac}, std::pair{&key::kKind, &unit.kind},
          std::pair{&key::kUnitVersion, &unit.version}, std::pair{&key::kName, &unit.name},
          std::pair{&key::kLocation, &unit.location}}) {
        if (!TakeText(object, *name, *text)) {
            error = kDamaged.arg(
                QStringLiteral("у блока %1 поле «%2» не текст").arg(unitNumber, *name));
            return std::nullopt;
        }
    }
    // Unlike the texts above, the address is required: a missing one, a number or an unreadable
    // text all end as nullopt.
    const std::optional<std::uint32_t> address =
        object.value(key::kAddress).isString()
            ? site::AddressNumber(object.value(key::kAddress).toString().toStdString())
            : std::nullopt;
    if (!address) {
        error = kDamaged.arg(QStringLiteral("у блока %1 нет верного IP-адреса").arg(unitNumber));
        return std::nullopt;
    }
    // Written anew from the number, so the address has the same form as the one RowText gives and
    // CompareSite can match them as strings.
    unit.address = QString::fromStdString(site::AddressText(*address));

    const QJsonValue fields = object.value(key::kFields);
    if (!fields.isUndefined() && !fields.isObject()) {
        error = kDamaged.arg(QStringLiteral("у блока %1 поле «%2» не набор полей окна")
                                 .arg(unitNumber, key::kFields));
        return std::nullopt;
    }
    // An absent member gives an empty object here, so the loop is skipped and the unit has no
    // fields.
    const QJsonObject fieldObject = fields.toObject();
    for (auto field = fieldObject.begin(); field != fieldObject.end(); ++field) {
        if (!field->isString()) {
            error = kDamaged.arg(
                QStringLiteral("у блока %1 поле «%2» не текст").arg(unitNumber, field.key()));
            return std::nullopt;
        }
        // Names this program does not know are kept too; FieldChanges passes over them, as it
        // walks core::FieldNames().
        unit.fields[field.key()] = field->toString();
    }

    QString lastRead;
    if (!TakeText(object, key::kLastRead, lastRead)) {
        error = kDamaged.arg(
            QStringLiteral("у блока %1 поле «%2» не текст").arg(unitNumber, key::kLastRead));
        return std::nullopt;
    }
    // Empty is what UnitObject writes for a unit without a valid time, so it is accepted; any
    // other text has to parse.
    if (!lastRead.isEmpty()) {
        unit.lastRead = QDateTime::fromString(lastRead, Qt::ISODateWithMs);
        if (!unit.lastRead.isValid()) {
            error = kDamaged.arg(
                QStringLiteral("у блока %1 неверное время чтения «%2»").arg(unitNumber, lastRead));
            return std::nullopt;
        }
    }
    return unit;
}

// ---- the comparison ------------------------------------------------------------------------

// A row of the read made now.
struct NowUnit {
    // Points into the caller's rows, so a NowUnit must not outlive the vector given to
    // CompareSite.
    const site::InventoryRow* row = nullptr;
    SiteRowText text;
    std::optional<SnapshotUnit> unit; // when read
    bool taken = false;               // found to be a unit of the file

    // Something answers there: the unit's web service, or the search with its MAC.
    [[nodiscard]] bool Answers() const
    {
        // A failure other than NoConnection counts as an answer: something was there, though its
        // settings could not be read.
        return row->result != core::DeviceResult::NoConnection || !text.mac.isEmpty();
    }
    // Whether the unit of the file could be this one: a cut read may have cut off its answer.
    [[nodiscard]] bool MayBeThere() const { return Answers() || row->interrupted; }
};

void AddChange(std::vector<FieldChange>& changes, const QString& field, const QString& before,
               const QString& after)
{
    if (before != after)
        changes.push_back({field, before, after});
}

// Lists the differences in a fixed order: kind, version, name, location, then the window's fields.
// The address and lastRead are left out: the caller reports both addresses itself, and a later
// time of reading is no change of the unit.
std::vector<FieldChange> FieldChanges(const SnapshotUnit& saved, const SnapshotUnit& now)
{
    std::vector<FieldChange> changes;
    // Without the search these come from the unit's settings, not from its answer: a read with
    // and one without the search differ there though nothing changed.
    if (saved.mac.isEmpty() == now.mac.isEmpty()) {
        AddChange(changes, key::kKind, saved.kind, now.kind);
        AddChange(changes, key::kUnitVersion, saved.version, now.version);
        AddChange(changes, key::kName, saved.name, now.name);
    }
    AddChange(changes, key::kLocation, saved.location, now.location);
    // A field the file does not have came with a later program, not with a change of the unit.
    for (const std::string_view field : core::FieldNames()) {
        const QString name = FieldName(field);
        // Looked up with find, as indexing would need a changeable map and would add the missing
        // names as empty values.
        const auto before = saved.fields.find(name);
        const auto after = now.fields.find(name);
        if (before != saved.fields.end() && after != now.fields.end())
            AddChange(changes, name, before->second, after->second);
    }
    return changes;
}

SnapshotUnit UnitOf(const SiteRowText& text, const QDateTime& readAt)
{
    SnapshotUnit unit{.mac = text.mac,
                      .address = text.address,
                      .kind = text.kind,
                      .version = text.version,
                      .name = text.name,
                      .location = text.location,
                      .fields = {},
                      .lastRead = readAt};
    const auto names = core::FieldNames();
    // Relies on RowText filling text.fields in this same order, so index i means the same field in
    // both.
    for (std::size_t i = 0; i < names.size(); ++i)
        unit.fields[FieldName(names[i])] = text.fields.at(static_cast<qsizetype>(i));
    return unit;
}

std::uint32_t SortAddress(const UnitChange& change)
{
    // A missing unit has no present address and is sorted by its saved one.
    const QString& address = change.address.isEmpty() ? change.savedAddress : change.address;
    return site::AddressNumber(address.toStdString()).value_or(0);
}

} // namespace

// The MAC is put in upper case so that "aa:bb" and "AA:BB" give one key. A unit without a MAC is
// known by its address, so its key changes when it moves.
QString UnitKey(const SnapshotUnit& unit)
{
    return unit.mac.isEmpty() ? kAddressKeyPrefix + unit.address : unit.mac.toUpper();
}

std::optional<SnapshotUnit> SnapshotOf(const site::InventoryRow& row, const QDateTime& readAt)
{
    if (row.result != core::DeviceResult::Ok)
        return std::nullopt;
    return UnitOf(RowText(row), readAt);
}

// Rows whose read failed are left out, so a unit that was down at that time is not in the file and
// can later show up as new.
SiteSnapshot TakeSnapshot(const std::vector<site::InventoryRow>& rows, const QDateTime& readAt)
{
    SiteSnapshot snapshot;
    for (const site::InventoryRow& row : rows) {
        if (std::optional<SnapshotUnit> unit = SnapshotOf(row, readAt))
            snapshot.units.push_back(std::move(*unit));
    }
    return snapshot;
}

QByteArray SiteFileBytes(const SiteSnapshot& snapshot)
{
    QJsonArray units;
    for (const SnapshotUnit& unit : snapshot.units)
        units.append(UnitObject(unit));
    const QJsonObject root = {
        {key::kFormat, kFormat},
        {key::kVersion, kVersion},
        {key::kUnits, units},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// An empty string means success; otherwise the text says why nothing was saved.
QString SaveSite(const SiteSnapshot& snapshot, const QString& path)
{
    const QByteArray bytes = SiteFileBytes(snapshot);
    // A file this program would refuse to open is not worth writing.
    if (bytes.size() > kMaxBytes)
        return kCannotSave.arg(QStringLiteral("в нём было бы больше %1 МБ").arg(kMaxMegabytes));
    // QSaveFile writes beside the file and renames over it, so a failure in between leaves the
    // file that was there.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return kCannotSave.arg(file.errorString());
    // A short write is a failure too. The error text is taken before cancelWriting, so that the
    // message tells of the write.
    if (file.write(bytes) != bytes.size()) {
        const QString why = file.errorString();
        file.cancelWriting();
        return kCannotSave.arg(why);
    }
    // The target is replaced only here; without a commit the file that was there stays.
    if (!file.commit())
        return kCannotSave.arg(file.errorString());
    return {};
}

// Checks go from the outside in: size, JSON, format, version, units. A file of another kind is
// thus told apart from a damaged site file and from one with another version.
SiteFileRead ParseSite(const QByteArray& bytes)
{
    if (bytes.size() > kMaxBytes)
        return Refused(kTooLarge.arg(kMaxMegabytes));
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return Refused(kNotSiteFile);
    const QJsonObject root = document.object();
    if (root.value(key::kFormat) != QJsonValue(kFormat))
        return Refused(kNotSiteFile);

    const QJsonValue version = root.value(key::kVersion);
    const double number = version.toDouble();
    // The bound is tested before the cast to int, because casting a double that does not fit is
    // undefined. 1.5 fails on trunc (1 is not 1.5), 1e12 fails on the bound, and 2 passes here to
    // be refused below as unsupported.
    if (!version.isDouble() || std::trunc(number) != number || std::fabs(number) > kLargestVersion)
        return Refused(kDamaged.arg(QStringLiteral("номер версии не целое число")));
    if (static_cast<int>(number) != kVersion)
        return Refused(kUnsupportedVersion.arg(static_cast<int>(number)));

    const QJsonValue units = root.value(key::kUnits);
    if (!units.isArray())
        return Refused(kDamaged.arg(QStringLiteral("нет списка блоков")));
    SiteFileRead read;
    const QJsonArray unitArray = units.toArray();
    for (qsizetype i = 0; i < unitArray.size(); ++i) {
        QString error;
        // Counted from 1 for the message: index 0 is reported as unit 1.
        std::optional<SnapshotUnit> unit = ParseUnit(unitArray.at(i), i + 1, error);
        if (!unit)
            return Refused(error);
        read.snapshot.units.push_back(std::move(*unit));
    }
    return read;
}

SiteFileRead LoadSite(const QString& path)
{
    QString why;
    const std::optional<QByteArray> bytes = ReadSiteFile(path, why);
    if (!bytes)
        return Refused(kCannotOpen.arg(why));
    return ParseSite(*bytes);
}

// Indexes the present rows by MAC and by address, pairs each saved unit with at most one of them
// in three passes, then reports the pairs that differ, the saved units left over and the present
// ones nobody claimed.
SiteChanges CompareSite(const SiteSnapshot& saved, const std::vector<site::InventoryRow>& readNow)
{
    std::vector<NowUnit> now;
    now.reserve(readNow.size());
    std::map<QString, std::vector<std::size_t>> byMac;
    std::map<QString, std::vector<std::size_t>> byAddress;
    for (const site::InventoryRow& row : readNow) {
        NowUnit unit{.row = &row, .text = RowText(row), .unit = std::nullopt, .taken = false};
        // The time is left empty because FieldChanges does not look at it.
        if (row.result == core::DeviceResult::Ok)
            unit.unit = UnitOf(unit.text, {});
        // A row that neither answered nor was cut short is dropped, which lets its saved unit end
        // up as missing.
        if (!unit.MayBeThere())
            continue;
        // now.size() is the index this unit is about to get, so both maps must be filled before
        // the push_back.
        if (!unit.text.mac.isEmpty())
            byMac[unit.text.mac.toUpper()].push_back(now.size());
        byAddress[unit.text.address].push_back(now.size());
        now.push_back(std::move(unit));
    }

    std::vector<std::optional<std::size_t>> found(saved.units.size());
    // Gives saved unit s the first free candidate that fits and marks it taken, so no present row
    // is paired twice. If none fits, found[s] stays empty for a later pass.
    const auto take = [&](std::size_t s, const std::vector<std::size_t>& candidates,
                          const auto& fits) {
        for (const std::size_t n : candidates) {
            if (!now[n].taken && fits(now[n])) {
                now[n].taken = true;
                found[s] = n;
                return;
            }
        }
    };
    const auto candidates = [](const std::map<QString, std::vector<std::size_t>>& index,
                               const QString& key) -> const std::vector<std::size_t>& {
        // Static, because the lambda returns a reference, which must still be valid when the key
        // is not in the index.
        static const std::vector<std::size_t> none;
        const auto entry = index.find(key);
        return entry == index.end() ? none : entry->second;
    };
    // First the units still at their address, so that a MAC two units share (a cloned one)
    // does not make both look moved; then the moved ones; then those known by address only.
    for (std::size_t s = 0; s < saved.units.size(); ++s) {
        // Say two saved units share a MAC at .5 and .6, and both still answer there. This pass
        // pairs .5 with .5 and .6 with .6; taking any row with the MAC could cross them.
        const SnapshotUnit& unit = saved.units[s];
        if (!unit.mac.isEmpty())
            take(s, candidates(byMac, unit.mac.toUpper()),
                 [&unit](const NowUnit& n) { return n.text.address == unit.address; });
    }
    // Here the same MAC at any address will do, which is how a moved unit is found. It must run
    // after the first pass has claimed the units that stayed.
    for (std::size_t s = 0; s < saved.units.size(); ++s) {
        if (!found[s] && !saved.units[s].mac.isEmpty())
            take(s, candidates(byMac, saved.units[s].mac.toUpper()),
                 [](const NowUnit&) { return true; });
    }
    for (std::size_t s = 0; s < saved.units.size(); ++s) {
        const SnapshotUnit& unit = saved.units[s];
        // An address alone is enough only if one side has no MAC. Where both have one and they
        // differ, another device sits at that address: the saved unit is reported missing and the
        // present one new.
        if (!found[s])
            take(s, candidates(byAddress, unit.address),
                 [&unit](const NowUnit& n) { return unit.mac.isEmpty() || n.text.mac.isEmpty(); });
    }

    SiteChanges changes;
    for (std::size_t s = 0; s < saved.units.size(); ++s) {
        const SnapshotUnit& unit = saved.units[s];
        if (!found[s]) {
            UnitChange missing;
            missing.status = UnitStatus::Missing;
            missing.mac = unit.mac;
            missing.savedAddress = unit.address;
            changes.units.push_back(std::move(missing));
            continue;
        }
        const NowUnit& n = now[*found[s]];
        // A pair whose present row has no settings is Unread: the unit seems to be there, but its
        // fields cannot be compared. Its MAC falls back to the saved one if this read has none.
        UnitChange change{.status = n.unit ? UnitStatus::Kept : UnitStatus::Unread,
                          .mac = n.text.mac.isEmpty() ? unit.mac : n.text.mac,
                          .address = n.text.address,
                          .savedAddress = unit.address,
                          .result = n.text.result,
                          .fields =
                              n.unit ? FieldChanges(unit, *n.unit) : std::vector<FieldChange>{}};
        // Units that stayed put with equal fields are not listed, so an empty result means that
        // nothing changed.
        if (change.status == UnitStatus::Unread || change.Moved() || !change.fields.empty())
            changes.units.push_back(std::move(change));
    }
    for (const NowUnit& n : now) {
        // An interrupted row without an answer is in the list only to keep its saved unit from
        // being called missing; it is no proof of a new unit.
        if (n.taken || !n.Answers())
            continue;
        UnitChange added;
        added.status = UnitStatus::New;
        added.mac = n.text.mac;
        added.address = n.text.address;
        added.result = n.text.result;
        changes.units.push_back(std::move(added));
    }
    // Stable, so at equal addresses the saved units stay before the new ones: a replaced device
    // reads as missing first, then new.
    std::ranges::stable_sort(changes.units, {}, SortAddress);
    return changes;
}

} // namespace vel::gui
