/*
 * Keeps a site's units as table rows, held in order of address so that one is found by binary
 * search. A read replaces or inserts a whole unit, and its cell texts are worked out once at that
 * moment. Pending edits and a write's outcome are then laid over a unit that is already there,
 * until the next read of that address replaces it. While the view paints, data() puts the pending
 * values and the shared-address marks over the stored texts. Those marks are kept by address,
 * apart from the units, so they can be set before the rows they belong to arrive.
 */
#include "gui/site/site_table_model.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/field_edit.h"
#include "gui/device_name_text.h"
#include "gui/site/site_row_text.h"
#include "site/targets.h"
#include "site/unit_search.h"

namespace vel::gui {
namespace {

// The headings follow the order of Column, which also indexes them. The array's size is tied to
// kFirstFieldColumn, but a column added there without a text here would still compile and show an
// empty heading.
const std::array<QString, SiteTableModel::kFirstFieldColumn> kHeaders = {
    QStringLiteral("IP-адрес"),  QStringLiteral("MAC-адрес"), QStringLiteral("Тип"),
    QStringLiteral("Версия"),    QStringLiteral("Имя"),       QStringLiteral("Место"),
    QStringLiteral("Результат"),
};
// As the discovery window marks an address that more than one MAC answers for.
const QColor kSharedAddressColour(192, 0, 0);
const QColor kFailureColour(192, 0, 0);
// A change waiting to be written.
const QColor kPendingBackground(255, 236, 160);

// The field a column shows, empty for the columns before the fields.
std::string FieldOfColumn(int column)
{
    // Without this the subtraction below would go negative: column 7, the first field, gives index
    // 0, while column 6, the result, has no field name.
    if (column < SiteTableModel::kFirstFieldColumn)
        return {};
    return std::string(
        core::FieldNames()[static_cast<std::size_t>(column - SiteTableModel::kFirstFieldColumn)]);
}

// The row's texts in the order of the columns.
QStringList Cells(const site::InventoryRow& row)
{
    const SiteRowText text = RowText(row);
    // The order must be that of Column, since data() and SetOutcome pick a cell by its column
    // number.
    QStringList cells = {text.address, text.mac,      text.kind,  text.version,
                         text.name,    text.location, text.result};
    cells.append(text.fields);
    return cells;
}

} // namespace

SiteTableModel::SiteTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void SiteTableModel::SetRow(const site::InventoryRow& row)
{
    // The row of the address is looked for before IsListed is asked, so a unit that no longer
    // answers still has its old read replaced; only a new row needs to be listed.
    const auto place = std::ranges::lower_bound(m_units, row.address, {},
                                                [](const Unit& unit) { return unit.read.address; });
    const int at = static_cast<int>(place - m_units.begin());
    if (place != m_units.end() && place->read.address == row.address) {
        SetUnit(*place, row);
        Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
        return;
    }
    if (!site::IsListed(row))
        return;
    beginInsertRows({}, at, at);
    m_units.insert(place, {row, Cells(row), {}, false});
    endInsertRows();
}

void SiteTableModel::SetRows(const std::vector<site::InventoryRow>& rows)
{
    // Reads come in address order, mostly past the last row: those go in with one insertion,
    // which the views take far faster than one insertion a row.
    std::size_t first = rows.size();
    // Walks back from the last read for as long as the reads can simply be appended. With a table
    // ending at address 10 and reads 8, 12 and 15, it passes 15 and 12 and stops at 8: SetRow
    // takes 8, and 12 and 15 go in together.
    while (first > 0 && site::IsListed(rows[first - 1]) &&
           (m_units.empty() || rows[first - 1].address > m_units.back().read.address) &&
           (first == rows.size() || rows[first - 1].address < rows[first].address))
        --first;
    for (std::size_t i = 0; i < first; ++i)
        SetRow(rows[i]);
    // With nothing to append, the range given to beginInsertRows would end before it starts, which
    // Qt does not accept.
    if (first == rows.size())
        return;
    const int at = rowCount();
    // The last row is inclusive: two reads after 10 rows are rows 10 to 11.
    beginInsertRows({}, at, at + static_cast<int>(rows.size() - first) - 1);
    for (std::size_t i = first; i < rows.size(); ++i)
        m_units.push_back({rows[i], Cells(rows[i]), {}, false});
    endInsertRows();
}

// The text and the red mark of the last write go as well, so a caller that wants them kept sets
// them again with SetOutcome.
void SiteTableModel::SetUnit(Unit& unit, const site::InventoryRow& row)
{
    // A new read shows the unit as it is now: what was pending for it no longer applies.
    unit = {row, Cells(row), {}, false};
}

int SiteTableModel::RowOf(std::uint32_t address) const
{
    const auto place = std::ranges::lower_bound(m_units, address, {},
                                                [](const Unit& unit) { return unit.read.address; });
    return place != m_units.end() && place->read.address == address
               ? static_cast<int>(place - m_units.begin())
               : -1;
}

int SiteTableModel::RowOf(std::string_view address) const
{
    const std::optional<std::uint32_t> number = site::AddressNumber(address);
    return number ? RowOf(*number) : -1;
}

void SiteTableModel::SetOutcome(int row, const QString& text, bool failed)
{
    // A row of -1 becomes a huge index here and at() throws, so the result of RowOf has to be
    // checked first unless the row is sure to exist.
    Unit& unit = m_units.at(static_cast<std::size_t>(row));
    unit.cells[kResultColumn] = text;
    unit.failed = failed;
    Q_EMIT dataChanged(index(row, kResultColumn), index(row, kResultColumn));
}

// Replaces the row's earlier edits; an empty map takes the marks off. The whole row is repainted,
// because the edits may be in several columns.
void SiteTableModel::SetPending(int row, std::map<std::string, std::string> edits)
{
    m_units.at(static_cast<std::size_t>(row)).pending = std::move(edits);
    Q_EMIT dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void SiteTableModel::ClearPending()
{
    for (std::size_t row = 0; row < m_units.size(); ++row) {
        if (m_units[row].pending.empty())
            continue;
        m_units[row].pending.clear();
        const int at = static_cast<int>(row);
        Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
    }
}

bool SiteTableModel::HasPending() const
{
    return std::ranges::any_of(m_units, [](const Unit& unit) { return !unit.pending.empty(); });
}

const std::string* SiteTableModel::PendingValue(const Unit& unit, int column)
{
    // Asked for every cell painted: most rows have nothing pending.
    if (unit.pending.empty())
        return nullptr;
    // For a column before the fields the name looked up is empty, so a column takes a pending
    // value only through its field's name.
    const auto edit = unit.pending.find(FieldOfColumn(column));
    return edit == unit.pending.end() ? nullptr : &edit->second;
}

void SiteTableModel::SetSearchUnits(const std::vector<core::TCEVELDevice>& units)
{
    m_sharedTips.clear();
    for (const site::SharedAddress& shared : site::SharedAddresses(units)) {
        const std::optional<std::uint32_t> address = site::AddressNumber(shared.address);
        if (!address)
            continue;
        QStringList macs;
        for (const std::string& mac : shared.macs)
            macs.append(QString::fromStdString(mac));
        m_sharedTips[*address] =
            QStringLiteral("IP-адрес %1 у нескольких блоков: %2")
                .arg(QString::fromStdString(shared.address), macs.join(QStringLiteral(", ")));
    }
    MarkSharedRows();
}

void SiteTableModel::Clear()
{
    beginResetModel();
    m_units.clear();
    m_sharedTips.clear();
    endResetModel();
}

const site::InventoryRow& SiteTableModel::Read(int row) const
{
    return m_units.at(static_cast<std::size_t>(row)).read;
}

// A table's cells have no children, so a valid parent has no rows.
int SiteTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_units.size());
}

int SiteTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kFirstFieldColumn + static_cast<int>(core::FieldNames().size());
}

QVariant SiteTableModel::data(const QModelIndex& index, int role) const
{
    // After this check the row is known to exist, and the unit can be taken without another range
    // check.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Unit& unit = m_units[static_cast<std::size_t>(index.row())];
    const std::string* pending = PendingValue(unit, index.column());
    switch (role) {
    case Qt::DisplayRole:
        return pending ? DeviceNameText(*pending) : unit.cells.at(index.column());
    case Qt::BackgroundRole:
        if (pending)
            return kPendingBackground;
        break;
    case Qt::ForegroundRole:
        if (m_sharedTips.contains(unit.read.address))
            return kSharedAddressColour;
        if (unit.failed && index.column() == kResultColumn)
            return kFailureColour;
        break;
    case Qt::ToolTipRole:
        if (pending)
            return QStringLiteral("Будет записано; сейчас: ") + unit.cells.at(index.column());
        if (const auto tip = m_sharedTips.find(unit.read.address); tip != m_sharedTips.end())
            return tip->second;
        break;
    default:
        break;
    }
    return {};
}

QVariant SiteTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (section < kFirstFieldColumn)
        return kHeaders[static_cast<std::size_t>(section)];
    const std::string_view field =
        core::FieldNames()[static_cast<std::size_t>(section) - kFirstFieldColumn];
    // A string_view need not end in a zero, so its length is passed along.
    return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

void SiteTableModel::MarkSharedRows()
{
    // An empty table has no last row to end the changed range.
    if (m_units.empty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                       {Qt::ForegroundRole, Qt::ToolTipRole});
}

} // namespace vel::gui
