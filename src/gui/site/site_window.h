#pragma once

#include <QMainWindow>
#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/discovery_answer.h"
#include "gui/background_tasks.h"
#include "gui/site/bulk_edit_dialog.h"
#include "gui/site/site_snapshot.h"
#include "site/inventory.h"
#include "site/plan_file.h"
#include "site/plan_run.h"

class QSortFilterProxyModel;
class QTimer;

namespace Ui {
class SiteWindow;
}

namespace vel::gui {

class DevicePasswordSetting;
class SiteJob;
class SitePlanJob;
class SiteTableModel;

// Every unit of a site in one table: found by a search, typed ranges or a saved site, read
// with progress and cancel, then opened, changed in bulk, backed up, restored and exported.
// Reads and writes run on the site engine off the GUI thread; each row shows its outcome as
// it arrives.
class SiteWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit SiteWindow(DevicePasswordSetting& devicePassword, QWidget* parent = nullptr);
    ~SiteWindow() override;

    SiteWindow(const SiteWindow&) = delete;
    SiteWindow& operator=(const SiteWindow&) = delete;

    // Fills the table from units a search found (the table starts afresh) and reads them.
    void ReadUnits(const std::vector<core::TCEVELDevice>& units);
    // Reads the addresses, ranges and networks of the text, adding them to the table; false,
    // with the reason shown, when a target is refused.
    bool ReadTargets(const QString& text);
    // Searches the network, then reads every unit that answered.
    void SearchAndRead();
    // Opens a saved site and reads its units again (by a search when it was found by one, so
    // that a unit on another address is seen as moved); once read, the table tells which
    // units are new, missing, moved or changed since.
    bool OpenSite(const QString& path);
    // Saves every unit that was read, keyed by its MAC.
    bool SaveSite(const QString& path);

    // The selected units' rows of the model, in table order.
    [[nodiscard]] std::vector<int> SelectedRows() const;

    // The dialog of "Изменить..." for the selected units: the fields all their kinds take, an
    // address locked when several are selected; nullptr, with the reason shown, when none.
    [[nodiscard]] std::unique_ptr<BulkEditDialog> MakeEditDialog();
    // Gives every selected unit the values through the plan engine; false, and nothing sent,
    // when the values are refused or a job runs.
    bool EditSelected(const std::vector<FieldValue>& edits);
    // One backup file per selected unit that was read, named after its MAC (its address when
    // the MAC is unknown); the count written, nullopt after an error (shown).
    std::optional<int> BackupSelected(const QString& folder);
    // Writes the backup onto the one selected unit, with its address and (for a terminal unit)
    // name as given; what differs from the backup is checked as the main window checks it.
    bool RestoreSelected(const QString& backupPath, const QString& address, const QString& name);
    // The table as inventory writes it; excel: with Excel's separator and a byte order mark.
    bool ExportTable(const QString& path, bool excel);
    // Reads a plan and shows its changes as pending in the table until ApplyAll writes them.
    bool ImportPlan(const QString& path);
    bool ApplyAll();

    [[nodiscard]] bool Busy() const;
    [[nodiscard]] SiteTableModel& Model() const { return *m_model; }

Q_SIGNALS:
    // The operator wants the unit in the main window.
    void openUnitRequested(const QString& address);
    // A read, search, plan or restore has ended and its outcome is shown.
    void workEnded();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ConnectActions();
    void StartRead(site::InventoryRequest request);
    void StartPlan(site::ParsedPlan plan);
    void RowRead(const site::InventoryRow& row);
    void ReadProgress(qsizetype done, qsizetype total);
    void ScheduleRefresh();
    void RefreshView();
    void ShowArrivedRows();
    void ReadFinished(bool stopped);
    void PlanRowDone(qsizetype row, const site::RowOutcome& outcome);
    void PlanFinished(const site::PlanResult& result);
    // Reads the written units again, so that the table shows what they hold now; false when
    // no unit was written.
    bool RereadWritten();
    void CancelWork();
    void ShowSiteChanges();
    void AddSavedUnits(site::Targets& targets) const;
    void ShowBusy(bool busy);
    void ShowCounts();
    void ShowStatus(const QString& text);
    void UpdateActions();

    void OpenSelectedUnit();
    void EditSelectedWithDialog();
    void BackupWithDialog();
    void RestoreWithDialog();
    void ExportWithDialog();
    void OpenSiteWithDialog();
    void SaveSiteWithDialog();
    void ImportWithDialog();
    void OpenWebPage();

    [[nodiscard]] std::vector<site::InventoryRow> SelectedReads() const;
    // The units of the table that a write must not move another unit onto, by address, named
    // by their MACs where known; all but the unit at `except`.
    [[nodiscard]] std::map<std::uint32_t, std::string>
    TableUnits(const std::string& except = {}) const;
    // A backup file's settings; nullopt, with the reason shown, when it is none.
    [[nodiscard]] std::optional<core::SettingsList> LoadBackup(const QString& path);
    void RestoreState();
    void SaveState() const;

    std::unique_ptr<Ui::SiteWindow> m_ui;
    DevicePasswordSetting& m_devicePassword;
    SiteTableModel* m_model;
    QSortFilterProxyModel* m_proxy;
    // The search's units, for the MAC check of a write.
    std::vector<core::TCEVELDevice> m_searchUnits;
    // Every row of the last read, listed or not, for the comparison with a saved site.
    std::vector<site::InventoryRow> m_lastRead;
    // The saved site opened, until its units have been read again.
    std::optional<SiteSnapshot> m_savedSite;
    // The plan that runs, or the imported one waiting for "Применить все".
    site::ParsedPlan m_plan;
    bool m_planImported = false;
    std::string m_planPassword;
    // The outcome of each unit the plan wrote, by the address it answers at afterwards.
    struct WriteOutcome {
        QString text;
        bool failed = false;
    };
    std::map<std::uint32_t, WriteOutcome> m_writeOutcomes;
    bool m_rereading = false;
    bool m_focusTableAfterRead = false;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    QTimer* m_refreshTimer;
    // Rows read and not yet in the table.
    std::vector<site::InventoryRow> m_arrivedRows;
    int m_readOk = 0;
    int m_readFailed = 0;
    int m_written = 0;
    int m_writeFailed = 0;
    bool m_searching = false;
    TaskHandle m_cancelSearch;
    bool m_restoring = false;
    bool m_closeAfterWork = false;
    // After the widgets: a job destroyed mid-work ends its reads and finishes its writes,
    // without signals.
    std::unique_ptr<SiteJob> m_readJob;
    std::unique_ptr<SitePlanJob> m_planJob;
    // Last: destroyed first, so no task hands anything back to a window being taken apart.
    std::unique_ptr<BackgroundTasks> m_tasks;
};

} // namespace vel::gui
