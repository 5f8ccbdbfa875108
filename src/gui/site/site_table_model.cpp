#include "gui/site/site_table_model.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "core/device_result.h"
#include "core/field_edit.h"
#include "core/vel_type.h"
#include "gui/device_name_text.h"
#include "site/csv.h"
#include "site/targets.h"
#include "site/unit_search.h"

namespace vel::gui {
namespace {

const std::array<QString, SiteTableModel::kFirstFieldColumn> kHeaders = {
    QStringLiteral("IP-адрес"),  QStringLiteral("MAC-адрес"), QStringLiteral("Тип"),
    QStringLiteral("Версия"),    QStringLiteral("Имя"),       QStringLiteral("Место"),
    QStringLiteral("Результат"),
};
const QString kReadText = QStringLiteral("OK");
const QString kInterruptedText = QStringLiteral("Прервано");
// The main window's words for the kinds, for a unit the search did not name.
const QString kTerminalText = QStringLiteral("ВЕЛ ТН");
const QString kCentralText = QStringLiteral("ВЕЛ ГЛ");
const QString kUnknownKindText = QStringLiteral("Не определен");
// As the discovery window marks an address that more than one MAC answers for.
const QColor kSharedAddressColour(192, 0, 0);

// Where inventory's record holds each cell the table shows.
struct RecordColumns {
    std::size_t mac = 0;
    std::size_t type = 0;
    std::size_t version = 0;
    std::size_t name = 0;
    std::vector<std::size_t> fields; // in the order of core::FieldNames()
};

const RecordColumns& Columns()
{
    static const RecordColumns columns = [] {
        const std::vector<std::string> header = site::InventoryHeader();
        const auto at = [&header](std::string_view name) {
            return static_cast<std::size_t>(std::ranges::find(header, name) - header.begin());
        };
        RecordColumns found{at("mac"), at("type"), at("version"), at("name"), {}};
        for (const std::string_view field : core::FieldNames())
            found.fields.push_back(at(field));
        return found;
    }();
    return columns;
}

QString FieldCell(const std::vector<std::string>& record, std::string_view field)
{
    const auto names = core::FieldNames();
    const auto position = static_cast<std::size_t>(std::ranges::find(names, field) - names.begin());
    return DeviceNameText(site::CellValue(record[Columns().fields[position]]));
}

QString ResultText(const site::InventoryRow& row)
{
    if (row.result == core::DeviceResult::Ok)
        return kReadText;
    if (row.interrupted)
        return kInterruptedText;
    if (!row.message.empty())
        return QString::fromStdString(row.message);
    return QString::fromUtf8(core::DeviceResultMessage(row.result));
}

QString KindText(const site::InventoryRow& row, const QString& searchType)
{
    if (!searchType.isEmpty())
        return searchType;
    switch (core::GetVelType(row.settings)) {
    case core::TVelType::velTN:
        return kTerminalText;
    case core::TVelType::velGL:
        return kCentralText;
    case core::TVelType::velUnknown:
        break;
    }
    return row.result == core::DeviceResult::Ok ? kUnknownKindText : QString();
}

// The cells inventory writes for the row, as values rather than spreadsheet text.
QStringList Cells(const site::InventoryRow& row)
{
    const std::vector<std::string> record = site::InventoryRecord(row);
    const RecordColumns& at = Columns();
    const auto cell = [&record](std::size_t index) {
        return DeviceNameText(site::CellValue(record[index]));
    };
    // Without the search the unit's own DHCP name stands for the name it answers with.
    QString name = cell(at.name);
    if (!row.identity)
        name = FieldCell(record, "DHCPNameEdit");
    QStringList cells = {QString::fromStdString(site::AddressText(row.address)),
                         cell(at.mac),
                         KindText(row, cell(at.type)),
                         cell(at.version),
                         name,
                         FieldCell(record, "SNMPLocEdit"),
                         ResultText(row)};
    for (const std::size_t index : at.fields)
        cells.append(cell(index));
    return cells;
}

} // namespace

SiteTableModel::SiteTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void SiteTableModel::SetRow(const site::InventoryRow& row)
{
    const auto place = std::ranges::lower_bound(m_units, row.address, {},
                                                [](const Unit& unit) { return unit.read.address; });
    const int at = static_cast<int>(place - m_units.begin());
    if (place != m_units.end() && place->read.address == row.address) {
        *place = {row, Cells(row)};
        Q_EMIT dataChanged(index(at, 0), index(at, columnCount() - 1));
        return;
    }
    if (!site::IsListed(row))
        return;
    beginInsertRows({}, at, at);
    m_units.insert(place, {row, Cells(row)});
    endInsertRows();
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
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Unit& unit = m_units[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return unit.cells.at(index.column());
    case Qt::ForegroundRole:
        if (m_sharedTips.contains(unit.read.address))
            return kSharedAddressColour;
        break;
    case Qt::ToolTipRole:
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
    return QString::fromUtf8(field.data(), static_cast<qsizetype>(field.size()));
}

void SiteTableModel::MarkSharedRows()
{
    if (m_units.empty())
        return;
    Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                       {Qt::ForegroundRole, Qt::ToolTipRole});
}

} // namespace vel::gui
