#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/discovery_answer.h"
#include "site/inventory.h"

namespace vel::gui {

// The units of a site, one row each in ascending address order: what the search said of the
// unit, the outcome of its read, then the main window's fields as the fill leaves them, under
// their object names (inventory's columns).
class SiteTableModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column : int {
        kAddressColumn,
        kMacColumn,
        kKindColumn,
        kVersionColumn,
        kNameColumn,
        kLocationColumn,
        kResultColumn,
        kFirstFieldColumn,
    };

    explicit SiteTableModel(QObject* parent = nullptr);

    // Puts a read in place of its address's row, or inserts it in address order. A row that is
    // not listed (nothing answered at a swept address) gets no row of its own.
    void SetRow(const site::InventoryRow& row);
    // SetRow for each read, in order.
    void SetRows(const std::vector<site::InventoryRow>& rows);
    // The search's units: every row of an address that more than one MAC answered is shown in
    // red, the MACs in its tooltip.
    void SetSearchUnits(const std::vector<core::TCEVELDevice>& units);
    void Clear();
    // The read behind a row.
    [[nodiscard]] const site::InventoryRow& Read(int row) const;
    // The row of an address, -1 when none.
    [[nodiscard]] int RowOf(std::uint32_t address) const;
    // The row of an address given as text, -1 when none or when the text is no address.
    [[nodiscard]] int RowOf(std::string_view address) const;

    // What a write did to the row's unit, in its result cell; a failure in red.
    void SetOutcome(int row, const QString& text, bool failed);

    // Changes waiting to be written: the row's cells show the new values, marked, with the
    // unit's value in the tooltip. Values are FIELD=VALUE texts by field name.
    void SetPending(int row, std::map<std::string, std::string> edits);
    void ClearPending();
    [[nodiscard]] bool HasPending() const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

private:
    struct Unit {
        site::InventoryRow read;
        QStringList cells;
        std::map<std::string, std::string> pending;
        bool failed = false; // the last write failed
    };

    void SetUnit(Unit& unit, const site::InventoryRow& row);
    // The value waiting to be written in the cell, nullptr when none.
    [[nodiscard]] static const std::string* PendingValue(const Unit& unit, int column);

    void MarkSharedRows();

    std::vector<Unit> m_units;
    std::map<std::uint32_t, QString> m_sharedTips; // by address
};

} // namespace vel::gui
