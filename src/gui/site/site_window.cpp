/*
 * Runs the window in which a site is searched, read, compared with its saved file, edited, backed
 * up and restored. Searches, reads, plans and restores run in the background, and Busy() keeps a
 * second one from starting beside the first. Rows that are read gather in m_arrivedRows and reach
 * the table in batches, on a timer or when the read ends. A plan that wrote something is followed
 * by another read of the written units, and only that read's end reports the work as ended. The
 * methods with a dialog only ask the operator, then call the plain method that checks and does the
 * work.
 */
#include "gui/site/site_window.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSettings>
#include <QSortFilterProxyModel>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "core/discovery_answer.h"
#include "core/field_edit.h"
#include "core/nothing_found_hint.h"
#include "core/vel_type.h"
#include "core/write_checks.h"
#include "discovery/search_facts.h"
#include "gui/background_tasks.h"
#include "gui/device_name_text.h"
#include "gui/device_password.h"
#include "gui/message_boxes.h"
#include "gui/site/plan_outcome_text.h"
#include "gui/site/site_edits.h"
#include "gui/site/site_files.h"
#include "gui/site/site_job.h"
#include "gui/site/site_plan_job.h"
#include "gui/site/site_table_model.h"
#include "gui/write_refusal_text.h"
#include "site/backup.h"
#include "site/csv.h"
#include "site/edited_list.h"
#include "site/job_defaults.h"
#include "site/list_separator.h"
#include "site/restore.h"
#include "site/spreadsheet_text.h"
#include "site/targets.h"
#include "site/unit_search.h"
#include "ui_site_window.h"

namespace vel::gui {
namespace {

const QString kSettingsGroup = QStringLiteral("SiteWindow");
// At 50 ms the table, bar and counts are redrawn at most about 20 times a second, however fast the
// rows come.
constexpr int kRefreshIntervalMs = 50;
const QString kOwnAddressText =
    QStringLiteral("Адрес меняется у каждого блока отдельно: выберите один блок");

// A unit's own address: several units cannot be given one.
bool IsAddressField(std::string_view field)
{
    // One name for each form of the window's fields: RestoreSelected uses NewIPAddressGLEdit for a
    // velGL unit and NewIPAddressEdit for the others.
    return field == "NewIPAddressEdit" || field == "NewIPAddressGLEdit";
}

QSettings WindowSettings()
{
    // QSettings cannot be copied; it is built directly in the caller's variable, so the return has
    // to stay a plain temporary.
    return QSettings(QStringLiteral("velconfig"), QStringLiteral("velconfig"));
}

// A file no larger than a site file may be, read whole; nullopt with the reason otherwise.
std::optional<QByteArray> ReadSmallFile(const QString& path, QString& error)
{
    QString why;
    std::optional<QByteArray> bytes = ReadSiteFile(path, why);
    if (!bytes)
        error = QStringLiteral("Не удалось открыть файл %1: %2").arg(path, why);
    return bytes;
}

bool WriteWholeFile(const QString& path, const std::string& bytes, QString& error)
{
    // QSaveFile writes beside the target and puts the new file in place only on commit(). If
    // opening or writing fails, commit() is not reached and the file that was there stays as it
    // was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()) ||
        !file.commit()) {
        error = QStringLiteral("Не удалось записать файл %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

// A search's units, and why it found none when it did not.
struct SearchResult {
    site::SearchOutcome outcome;
    // Filled only when the search could listen and send and still found no unit; empty in the
    // other cases.
    std::string nothingFoundHint;
};

// A backup's file name: the MAC with dashes, which every file system takes, or the address.
QString BackupFileName(const site::InventoryRow& row)
{
    // A unit read without the search has no MAC, so its address names the file. A MAC such as
    // 00:11:22:33:44:55 gives 00-11-22-33-44-55.txt; Windows does not allow a colon in a file
    // name.
    QString name = row.identity && !row.identity->MACAddress.empty()
                       ? QString::fromStdString(row.identity->MACAddress)
                       : QString::fromStdString(site::AddressText(row.address));
    name.replace(QLatin1Char(':'), QLatin1Char('-'));
    return name + QStringLiteral(".txt");
}

QString RestoreResultText(const site::RestoreResult& result)
{
    using Status = site::RestoreResult::Status;
    // The statuses with a text of their own return at once. WriteFailed goes on below, where
    // either the device's error or the HTTP code of its answer explains it. WouldWrite belongs to
    // a dry run, which RestoreSelected does not ask for.
    switch (result.status) {
    case Status::Written:
        return QStringLiteral("Резервная копия записана в блок");
    case Status::ReadFailed:
        return QStringLiteral("Блок не прочитан: ") + QString::fromStdString(result.detail);
    case Status::KindMismatch:
        return QStringLiteral("Резервная копия блока типа %1, а блок типа %2: ничего не записано")
            .arg(QString::fromStdString(result.backupKind),
                 QString::fromStdString(result.unitKind));
    case Status::Refused:
        return QStringLiteral("Ничего не записано: ") + QString::fromStdString(result.detail);
    case Status::AddressInUse:
        // The holder must be set whenever the status is AddressInUse, as it is used here without a
        // check.
        return AddressInUseText(*result.holder) + QStringLiteral(": ничего не записано");
    case Status::WouldWrite:
    case Status::WriteFailed:
        break;
    }
    // A device result other than Ok has its own message. With Ok the unit did answer, so the HTTP
    // code is what tells why the write did not count.
    if (result.device != core::DeviceResult::Ok)
        return QString::fromUtf8(core::DeviceResultMessage(result.device));
    return QStringLiteral("Блок ответил на запись кодом HTTP %1").arg(result.httpStatus);
}

} // namespace

SiteWindow::SiteWindow(DevicePasswordSetting& devicePassword, QWidget* parent)
    : QMainWindow(parent), m_ui(std::make_unique<Ui::SiteWindow>()),
      m_devicePassword(devicePassword), m_model(new SiteTableModel(this)),
      m_proxy(new QSortFilterProxyModel(this)), m_refreshTimer(new QTimer(this)),
      m_readJob(std::make_unique<SiteJob>()), m_planJob(std::make_unique<SitePlanJob>()),
      m_tasks(std::make_unique<BackgroundTasks>())
{
    m_ui->setupUi(this);
    // Single shot: ScheduleRefresh starts it when something changes, and a window at rest does not
    // wake up.
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshIntervalMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &SiteWindow::RefreshView);
    m_proxy->setSourceModel(m_model);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setFilterKeyColumn(-1); // any column
    m_ui->SiteTable->setModel(m_proxy);
    m_ui->SiteTable->sortByColumn(SiteTableModel::kAddressColumn, Qt::AscendingOrder);
    m_ui->SiteTable->verticalHeader()->setVisible(false);
    m_ui->SiteTable->setWordWrap(false);
    m_ui->SiteTable->addActions({m_ui->OpenUnitAction, m_ui->EditAction, m_ui->BackupAction,
                                 m_ui->RestoreAction, m_ui->WebPageAction});
    // Comes after setModel, which gives the table the selection model that is connected there; a
    // later setModel would bring another one and lose that connection.
    ConnectActions();
    ShowBusy(false);
    // The saved column state is applied once the model has given the header its columns.
    RestoreState();
}

SiteWindow::~SiteWindow()
{
    // The program may end with the window open: it keeps its place all the same.
    SaveState();
}

void SiteWindow::ConnectActions()
{
    Ui::SiteWindow& ui = *m_ui;
    connect(ui.ReadButton, &QPushButton::clicked, this,
            [this] { ReadTargets(m_ui->TargetsEdit->text()); });
    connect(ui.TargetsEdit, &QLineEdit::returnPressed, this,
            [this] { ReadTargets(m_ui->TargetsEdit->text()); });
    connect(ui.FilterEdit, &QLineEdit::textChanged, m_proxy,
            &QSortFilterProxyModel::setFilterFixedString);
    connect(ui.CancelButton, &QPushButton::clicked, this, &SiteWindow::CancelWork);
    connect(ui.SearchAction, &QAction::triggered, this, &SiteWindow::SearchAndRead);
    connect(ui.OpenSiteAction, &QAction::triggered, this, &SiteWindow::OpenSiteWithDialog);
    connect(ui.SaveSiteAction, &QAction::triggered, this, &SiteWindow::SaveSiteWithDialog);
    connect(ui.OpenUnitAction, &QAction::triggered, this, &SiteWindow::OpenSelectedUnit);
    // Return or a double click, as the platform activates an item.
    connect(ui.SiteTable, &QTableView::activated, this, &SiteWindow::OpenSelectedUnit);
    connect(ui.EditAction, &QAction::triggered, this, &SiteWindow::EditSelectedWithDialog);
    connect(ui.BackupAction, &QAction::triggered, this, &SiteWindow::BackupWithDialog);
    connect(ui.RestoreAction, &QAction::triggered, this, &SiteWindow::RestoreWithDialog);
    connect(ui.WebPageAction, &QAction::triggered, this, &SiteWindow::OpenWebPage);
    connect(ui.ExportAction, &QAction::triggered, this, &SiteWindow::ExportWithDialog);
    connect(ui.ImportPlanAction, &QAction::triggered, this, &SiteWindow::ImportWithDialog);
    connect(ui.ApplyAllAction, &QAction::triggered, this, &SiteWindow::ApplyAll);
    connect(ui.SiteTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SiteWindow::UpdateActions);

    connect(m_readJob.get(), &SiteJob::rowRead, this, &SiteWindow::RowRead);
    connect(m_readJob.get(), &SiteJob::progress, this, &SiteWindow::ReadProgress);
    connect(m_readJob.get(), &SiteJob::finished, this, &SiteWindow::ReadFinished);
    // The job names a row by its place in m_plan.rows, so m_plan must stay as it is while the job
    // runs; the Busy() checks in ImportPlan and StartPlan see to that. A plan may hold addresses
    // that the table has no row for.
    connect(m_planJob.get(), &SitePlanJob::writeStarted, this, [this](qsizetype row) {
        if (const int at = m_model->RowOf(m_plan.rows[row].address); at >= 0)
            m_model->SetOutcome(at, QStringLiteral("Запись..."), false);
    });
    connect(m_planJob.get(), &SitePlanJob::rowDone, this, &SiteWindow::PlanRowDone);
    // A plan's progress moves the same bar as a read's, which works because the two do not run
    // together.
    connect(m_planJob.get(), &SitePlanJob::progress, this, &SiteWindow::ReadProgress);
    connect(m_planJob.get(), &SitePlanJob::finished, this, &SiteWindow::PlanFinished);
}

bool SiteWindow::Busy() const
{
    // The jobs know whether they run; a search and a restore are plain tasks, so flags stand for
    // them. Waiting for the password does not count as busy, which is why the password callbacks
    // ask Busy() again.
    return m_readJob->Running() || m_planJob->Running() || m_searching || m_restoring;
}

void SiteWindow::ShowBusy(bool busy)
{
    // The argument sets the buttons, but UpdateActions at the end asks Busy() itself. The job must
    // therefore be started, or the flag set or cleared, before this is called, or the actions
    // would show the earlier state.
    m_ui->CancelButton->setEnabled(busy);
    m_ui->ReadButton->setEnabled(!busy);
    m_ui->SearchAction->setEnabled(!busy);
    m_ui->OpenSiteAction->setEnabled(!busy);
    m_ui->ImportPlanAction->setEnabled(!busy);
    // Busy until the job's first step says how many units it has.
    if (busy)
        m_ui->ProgressBar->setRange(0, 0);
    // Stopping the timer drops a refresh that was still due, so ReadFinished moves the last
    // arrived rows into the table before it comes here.
    if (!busy) {
        // The bar stays full after a job, empty before the first.
        m_refreshTimer->stop();
        m_ui->ProgressBar->setRange(0, 1);
        // m_total still tells here whether the job had units, so it is read before it is reset:
        // after a job of 40 units the bar shows 1 of 1, before the first job 0 of 1.
        m_ui->ProgressBar->setValue(m_total > 0 ? 1 : 0);
        m_done = 0;
        m_total = 0;
    }
    UpdateActions();
}

void SiteWindow::UpdateActions()
{
    const bool idle = !Busy();
    const std::size_t selected = SelectedRows().size();
    // Opening a unit or its page, exporting and saving use only what the table already holds, so
    // they stay enabled during a job. The actions that write to units or files of units wait for
    // it to end.
    m_ui->OpenUnitAction->setEnabled(selected == 1);
    m_ui->WebPageAction->setEnabled(selected == 1);
    m_ui->EditAction->setEnabled(idle && selected > 0);
    m_ui->BackupAction->setEnabled(idle && selected > 0);
    m_ui->RestoreAction->setEnabled(idle && selected == 1);
    m_ui->ApplyAllAction->setEnabled(idle && m_planImported);
    m_ui->ExportAction->setEnabled(m_model->rowCount() > 0);
    m_ui->SaveSiteAction->setEnabled(m_model->rowCount() > 0);
}

void SiteWindow::ShowStatus(const QString& text)
{
    // The status bar's message is drawn in place: unlike a label, a new text does not lay the
    // window out again.
    statusBar()->showMessage(text);
}

void SiteWindow::ShowCounts()
{
    QString text = QStringLiteral("Блоков: %1. Прочитано: %2, ошибок: %3")
                       .arg(m_model->rowCount())
                       .arg(m_readOk)
                       .arg(m_readFailed);
    // The part about writes appears once a plan has counted one; a site that was only read shows
    // its reads alone.
    if (m_written + m_writeFailed > 0)
        text +=
            QStringLiteral(". Записано: %1, ошибок записи: %2").arg(m_written).arg(m_writeFailed);
    ShowStatus(text);
}

std::vector<int> SiteWindow::SelectedRows() const
{
    std::vector<int> rows;
    // The view's rows are the proxy's, which sorts and filters, so they are mapped back to the
    // model's. Sorting then gives address order: picking model rows 7, 2 and 4 in the view gives
    // 2, 4, 7.
    for (const QModelIndex& index : m_ui->SiteTable->selectionModel()->selectedRows())
        rows.push_back(m_proxy->mapToSource(index).row());
    std::ranges::sort(rows);
    return rows;
}

std::map<std::uint32_t, std::string> SiteWindow::TableUnits(const std::string& except) const
{
    // Gathers the addresses known to be taken, each with words for its holder, for the plan's
    // otherUnits and a restore's knownUnits. The excepted address is the target's own, so that the
    // unit is not listed as the holder of its own address.
    std::map<std::uint32_t, std::string> units;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const site::InventoryRow& read = m_model->Read(row);
        // A unit that the search identified holds its address even when its read failed, for
        // example because the password was refused.
        const bool answered = read.result == core::DeviceResult::Ok || read.identity;
        if (!answered || site::AddressText(read.address) == except)
            continue;
        units.emplace(read.address, read.identity && !read.identity->MACAddress.empty()
                                        ? "MAC " + read.identity->MACAddress
                                        : std::string("блок в таблице"));
    }
    return units;
}

std::vector<site::InventoryRow> SiteWindow::SelectedReads() const
{
    // These are copies, so a caller may keep them while the table changes under a running job.
    std::vector<site::InventoryRow> reads;
    for (const int row : SelectedRows())
        reads.push_back(m_model->Read(row));
    return reads;
}

// Reads.

void SiteWindow::ReadUnits(const std::vector<core::TCEVELDevice>& units)
{
    if (Busy()) {
        ShowMessage(this, QStringLiteral("Окно объекта занято: дождитесь конца работы или "
                                         "нажмите «Отмена»"));
        return;
    }
    // Clear() also drops the marks of shared addresses, so the marks of the new search go in after
    // it.
    m_model->Clear();
    m_searchUnits = units;
    m_model->SetSearchUnits(units);
    site::InventoryRequest request;
    request.targets.search = true;
    // The search was made before this call; its answers go along by address, so that the rows get
    // their MAC, kind, version and name.
    request.identities = site::IdentitiesByAddress(units);
    m_focusTableAfterRead = true;
    AddSavedUnits(request.targets);
    StartRead(std::move(request));
}

void SiteWindow::AddSavedUnits(site::Targets& targets) const
{
    // Does nothing unless a site file is open. OpenSite relies on this for a file without MACs,
    // where the saved addresses are all there is to read.
    if (!m_savedSite)
        return;
    // A saved unit that the search does not find is still read where it was.
    for (const SnapshotUnit& unit : m_savedSite->units) {
        if (const std::optional<std::uint32_t> address =
                site::AddressNumber(unit.address.toStdString()))
            targets.named.push_back(*address);
    }
}

bool SiteWindow::ReadTargets(const QString& text)
{
    if (Busy())
        return false;
    site::InventoryRequest request;
    const QStringList targets =
        text.split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
    if (targets.isEmpty()) {
        ShowError(this, QStringLiteral("Введите адреса, диапазоны или сети блоков"));
        return false;
    }
    // The first target refused ends the call, so a typing error in one address starts no read of
    // the others.
    for (const QString& target : targets) {
        if (const std::optional<std::string> refusal =
                site::AddTarget(target.toStdString(), request.targets)) {
            ShowError(this, QStringLiteral("%1: %2").arg(target, QString::fromStdString(*refusal)));
            return false;
        }
    }
    // A typed "discover" searches too; the search's units confirm the MACs of later writes.
    if (request.targets.search) {
        SearchAndRead();
        return true;
    }
    // The table is not cleared here, unlike in ReadUnits: new reads replace or join the rows
    // already shown. The units of the last search still supply the identities.
    request.identities = site::IdentitiesByAddress(m_searchUnits);
    StartRead(std::move(request));
    // True says that the text was accepted; the read itself waits for the password.
    return true;
}

void SiteWindow::SearchAndRead()
{
    if (Busy())
        return;
    m_searching = true;
    ShowBusy(true);
    ShowStatus(QStringLiteral("Поиск блоков..."));
    const TaskHandle search = m_tasks->RunThenCallback(
        [](std::stop_token stop) {
            // This part runs in the background and works on its own result only. Everything that
            // touches the window is in the callback below.
            SearchResult result{
                site::Search(std::chrono::seconds(site::kSearchSeconds), {}, std::move(stop)), {}};
            // The facts behind an empty search ask the system (on Windows its network list
            // and firewall), which may take a while: not on the GUI thread.
            if (result.outcome.listening && result.outcome.sent && result.outcome.units.empty())
                result.nothingFoundHint = core::NothingFoundHint(discovery::GatherSearchFacts());
            return result;
        },
        [this](const SearchResult& result) {
            const site::SearchOutcome& outcome = result.outcome;
            // Cleared before anything else, because ReadUnits below refuses to start while Busy()
            // is true.
            m_searching = false;
            ShowBusy(false);
            // Either failure means that the units were never properly asked, so it is reported as
            // an error and not as a site without units.
            if (!outcome.listening || !outcome.sent) {
                ShowError(this, !outcome.listening
                                    ? QStringLiteral("Порт поиска занят другой программой: "
                                                     "поиск не выполнен")
                                    : QStringLiteral("Запрос поиска не отправлен: ") +
                                          QString::fromStdString(outcome.description));
                ShowCounts();
                return;
            }
            // With a site file open an empty search still goes on to ReadUnits: the saved
            // addresses are read, and the units that do not answer there can be named as missing.
            if (outcome.units.empty() && !m_savedSite) {
                ShowStatus(QString::fromStdString(result.nothingFoundHint));
                Q_EMIT workEnded();
                return;
            }
            ReadUnits(outcome.units);
        });
    // Kept so that CancelWork and closeEvent can stop the search.
    m_cancelSearch = search;
}

void SiteWindow::StartRead(site::InventoryRequest request)
{
    // The request moves into the callback and from there into the job, hence the mutable lambda:
    // nothing of the caller is needed by the time the password is known.
    m_devicePassword.EnsureKnown(this, [this, request = std::move(request)](
                                           const std::optional<std::string>& password) mutable {
        // Another job may have started while the password was awaited. Returning before the
        // counters are reset leaves the last read's counts as they were.
        if (!password || Busy())
            return;
        request.password = *password;
        m_lastRead.clear();
        m_readOk = 0;
        m_readFailed = 0;
        m_written = 0;
        m_writeFailed = 0;
        m_readJob->Start(std::move(request));
        ShowBusy(true);
        ShowCounts();
    });
}

void SiteWindow::RowRead(const site::InventoryRow& row)
{
    // Kept before the test for listed rows: CompareSite also needs the addresses where nothing
    // answered. Without an open site file there is nothing to compare, and the rows are not kept.
    if (m_savedSite)
        m_lastRead.push_back(row);
    if (!site::IsListed(row))
        return;
    m_arrivedRows.push_back(row);
    ScheduleRefresh();
}

// A timer that is already running is left alone. Starting it again for each row would put the
// refresh off for as long as rows kept coming quickly.
void SiteWindow::ScheduleRefresh()
{
    // Each change of the table repaints its whole view, and a thousand units read one by one
    // would keep the GUI thread painting: rows, bar and counts follow at most every
    // kRefreshIntervalMs.
    if (!m_refreshTimer->isActive())
        m_refreshTimer->start();
}

void SiteWindow::ShowArrivedRows()
{
    // Takes the batch and leaves the list empty, so that no row is put in the table or counted
    // twice.
    const std::vector<site::InventoryRow> rows = std::exchange(m_arrivedRows, {});
    m_model->SetRows(rows);
    for (const site::InventoryRow& row : rows) {
        // A read that follows a write is not counted: the counts go on telling of the read the
        // operator asked for.
        if (!m_rereading)
            ++(row.result == core::DeviceResult::Ok ? m_readOk : m_readFailed);
        // A unit read again after its write keeps the write's outcome in view.
        if (const auto outcome = m_writeOutcomes.find(row.address);
            outcome != m_writeOutcomes.end())
            m_model->SetOutcome(m_model->RowOf(row.address), outcome->second.text,
                                outcome->second.failed);
    }
}

void SiteWindow::ReadProgress(qsizetype done, qsizetype total)
{
    m_done = done;
    m_total = total;
    ScheduleRefresh();
}

void SiteWindow::RefreshView()
{
    m_refreshTimer->stop();
    ShowArrivedRows();
    // Until the job has reported a total, the bar stays in the moving state that ShowBusy gave it.
    if (m_total > 0) {
        m_ui->ProgressBar->setRange(0, static_cast<int>(m_total));
        m_ui->ProgressBar->setValue(static_cast<int>(m_done));
    }
    ShowCounts();
}

void SiteWindow::ReadFinished(bool stopped)
{
    // The last batch goes in while m_rereading still holds, or its rows would be added to the
    // counts of the first read.
    ShowArrivedRows();
    m_rereading = false;
    // RereadWritten has put the password in its request by now, and the next plan sets it anew.
    m_planPassword.clear();
    ShowBusy(false);
    ShowCounts();
    if (stopped)
        ShowStatus(statusBar()->currentMessage() + QStringLiteral(". Прервано"));
    // A cut read would show every unit not reached as missing.
    if (m_savedSite && !stopped)
        ShowSiteChanges();
    // The file serves one comparison. Later reads from this window are not measured against it
    // unless it is opened again.
    m_savedSite.reset();
    m_lastRead.clear();
    // After a search the operator goes on in the table, from its first unit.
    if (std::exchange(m_focusTableAfterRead, false) && m_proxy->rowCount() > 0) {
        m_ui->SiteTable->setFocus(Qt::OtherFocusReason);
        m_ui->SiteTable->setCurrentIndex(m_proxy->index(0, 0));
    }
    Q_EMIT workEnded();
    // Set by closeEvent when the window was asked to close during a write.
    if (m_closeAfterWork)
        close();
}

void SiteWindow::CancelWork()
{
    // All three are told to stop without asking which one runs. A restore is not among them: once
    // begun, it goes on to its end.
    m_readJob->Cancel();
    m_planJob->Cancel();
    m_cancelSearch.RequestStop();
}

// Saved sites.

bool SiteWindow::OpenSite(const QString& path)
{
    if (Busy())
        return false;
    // The file is read before the table is cleared, so a file that is refused leaves the window as
    // it was.
    SiteFileRead file = LoadSite(path);
    if (!file.error.isEmpty()) {
        ShowError(this, file.error);
        return false;
    }
    // A file with even one MAC came from a read with the search, and is compared with another such
    // read: MACs find moved units again, and the search's values are compared only when both sides
    // have them. A file without MACs is read at its addresses alone.
    const bool searched = std::ranges::any_of(
        file.snapshot.units, [](const SnapshotUnit& unit) { return !unit.mac.isEmpty(); });
    m_model->Clear();
    // Must be set before the read starts: AddSavedUnits takes the addresses from it and RowRead
    // keeps rows only when it is there.
    m_savedSite = std::move(file.snapshot);
    setWindowFilePath(path);
    if (searched) {
        SearchAndRead();
        return true;
    }
    site::InventoryRequest request;
    AddSavedUnits(request.targets);
    StartRead(std::move(request));
    return true;
}

bool SiteWindow::SaveSite(const QString& path)
{
    // Takes all rows of the model, also those the filter hides; TakeSnapshot then leaves out the
    // ones whose read failed.
    std::vector<site::InventoryRow> rows;
    for (int row = 0; row < m_model->rowCount(); ++row)
        rows.push_back(m_model->Read(row));
    // The namespace is spelled out because the plain name would find this method and not the
    // function that writes the file.
    const QString error = gui::SaveSite(TakeSnapshot(rows, QDateTime::currentDateTimeUtc()), path);
    if (!error.isEmpty()) {
        ShowError(this, error);
        return false;
    }
    // SaveSiteWithDialog offers this path the next time.
    setWindowFilePath(path);
    return true;
}

void SiteWindow::ShowSiteChanges()
{
    const SiteChanges changes = CompareSite(*m_savedSite, m_lastRead);
    QStringList missing;
    int changed = 0;
    for (const UnitChange& unit : changes.units) {
        if (unit.status == UnitStatus::Missing) {
            missing.append(unit.mac.isEmpty()
                               ? unit.savedAddress
                               : QStringLiteral("%1 (%2)").arg(unit.mac, unit.savedAddress));
            continue;
        }
        QStringList notes;
        if (unit.status == UnitStatus::New)
            notes.append(QStringLiteral("Новый блок"));
        if (unit.Moved())
            notes.append(QStringLiteral("Перемещён, был %1").arg(unit.savedAddress));
        for (const FieldChange& field : unit.fields)
            notes.append(QStringLiteral("%1: %2 → %3").arg(field.field, field.before, field.after));
        const int row = m_model->RowOf(unit.address.toStdString());
        // An unread unit that did not move has nothing to say here, and its own result text stays.
        // A unit without a row cannot be marked.
        if (notes.isEmpty() || row < 0)
            continue;
        ++changed;
        m_model->SetOutcome(
            row, unit.result + QStringLiteral(". ") + notes.join(QStringLiteral("; ")), false);
    }
    QString text = QStringLiteral("С прошлого раза: изменено или перемещено %1, не найдено %2")
                       .arg(changed)
                       .arg(missing.size());
    // Appends to the counts that ReadFinished has just shown; called before them, this text would
    // be overwritten.
    ShowStatus(statusBar()->currentMessage() + QStringLiteral(". ") + text);
    if (!missing.isEmpty())
        ShowMessage(this, QStringLiteral("Не найдены блоки объекта:\n") +
                              missing.join(QLatin1Char('\n')));
}

// Writes.

bool SiteWindow::EditSelected(const std::vector<FieldValue>& edits)
{
    const std::vector<site::InventoryRow> units = SelectedReads();
    if (Busy() || units.empty() || edits.empty())
        return false;
    // MakeEditDialog locks these fields for several units as well; the rule is kept here too, for
    // edits that reach this method in any other way.
    if (units.size() > 1 && std::ranges::any_of(edits, [](const FieldValue& edit) {
            return IsAddressField(edit.field);
        })) {
        ShowError(this, kOwnAddressText);
        return false;
    }
    if (const std::optional<BulkEditRefusal> refusal = CheckEdits(units, edits)) {
        ShowError(this, refusal->text);
        return false;
    }
    site::ParsedPlan plan = EditPlan(units, edits);
    if (!plan.error.empty()) {
        ShowError(this, QString::fromStdString(plan.error));
        return false;
    }
    // StartPlan puts these edits in m_plan, where an imported plan may be waiting. That plan is
    // given up together with its marks, so that "Применить все" cannot write something other than
    // what the table shows.
    m_planImported = false;
    m_model->ClearPending();
    StartPlan(std::move(plan));
    return true;
}

void SiteWindow::StartPlan(site::ParsedPlan plan)
{
    m_devicePassword.EnsureKnown(
        this, [this, plan = std::move(plan)](const std::optional<std::string>& password) mutable {
            // Without a password the earlier plan, outcomes and write counts stay untouched, as
            // they are replaced only below.
            if (!password || Busy())
                return;
            site::PlanRequest request;
            request.password = *password;
            request.answered = site::UnitsByAddress(m_searchUnits);
            request.otherUnits = TableUnits();
            // Kept for the whole job, because writeStarted and rowDone name a row only by its
            // number.
            m_plan = std::move(plan);
            // Kept so that RereadWritten can read the units without asking the operator again.
            m_planPassword = *password;
            // Outcomes left from the plan before would make RereadWritten read those units again
            // as well.
            m_writeOutcomes.clear();
            m_written = 0;
            m_writeFailed = 0;
            m_planJob->Start(m_plan.rows, std::move(request));
            ShowBusy(true);
            ShowCounts();
        });
}

void SiteWindow::PlanRowDone(qsizetype row, const site::RowOutcome& outcome)
{
    const site::PlanRow& planRow = m_plan.rows.at(static_cast<std::size_t>(row));
    const bool succeeded = site::RowEndedWell(outcome);
    // A row that was written counts on one side or the other, by how it ended. A row that was not
    // written counts only when it failed, so one that ended well without a write changes neither
    // number.
    if (outcome.status == site::RowStatus::Written)
        ++(succeeded ? m_written : m_writeFailed);
    else if (!succeeded)
        ++m_writeFailed;
    // Relies on the plan holding only addresses that parse, since the number is used without a
    // check.
    const std::uint32_t address = *site::AddressNumber(planRow.address);
    const QString text = RowOutcomeText(outcome, planRow);
    if (outcome.status == site::RowStatus::Written)
        m_writeOutcomes[outcome.movesTo.value_or(address)] = {text, !succeeded};
    // The table still has the unit under its old address at this point, so the row is looked up by
    // that one.
    if (const int at = m_model->RowOf(address); at >= 0) {
        m_model->SetPending(at, {});
        m_model->SetOutcome(at, text, !succeeded);
    }
    ScheduleRefresh();
}

void SiteWindow::PlanFinished(const site::PlanResult& result)
{
    ShowBusy(false);
    ShowCounts();
    // A refused plan wrote nothing. If it was imported, it stays with its marks, and "Применить
    // все" remains enabled.
    if (!result.refusals.empty()) {
        QStringList lines;
        for (const site::PlanRefusal& refusal : result.refusals)
            lines.append(PlanRefusalText(refusal));
        ShowError(this, QStringLiteral("Ничего не записано:\n") + lines.join(QLatin1Char('\n')));
    } else {
        m_planImported = false;
        m_model->ClearPending();
    }
    // ShowBusy ran before m_planImported changed, so the actions are brought up to date once more.
    UpdateActions();
    // The order matters, as RereadWritten starts a read: when the window is waiting to close it
    // must not be called at all. If a read does start, ReadFinished emits workEnded in place of
    // this method.
    if (!m_closeAfterWork && RereadWritten())
        return;
    Q_EMIT workEnded();
    if (m_closeAfterWork)
        close();
}

bool SiteWindow::RereadWritten()
{
    site::InventoryRequest request;
    for (const auto& [address, outcome] : m_writeOutcomes) {
        // A unit moved to automatic addressing has no address to read it at.
        if (address != 0)
            request.targets.named.push_back(address);
    }
    // Nothing was written, or only units without an address to read; the caller then ends the work
    // itself.
    if (request.targets.named.empty())
        return false;
    request.identities = site::IdentitiesByAddress(m_searchUnits);
    request.password = m_planPassword;
    m_rereading = true;
    // Starts the job directly and not through StartRead, which would ask for the password again
    // and set the read and write counts to zero.
    m_readJob->Start(std::move(request));
    ShowBusy(true);
    return true;
}

bool SiteWindow::ApplyAll()
{
    if (Busy() || !m_planImported)
        return false;
    // Passes a copy: if no password comes, m_plan is still there and can be applied later.
    StartPlan(m_plan);
    return true;
}

bool SiteWindow::ImportPlan(const QString& path)
{
    if (Busy())
        return false;
    QString error;
    const std::optional<QByteArray> bytes = ReadSmallFile(path, error);
    if (!bytes) {
        ShowError(this, error);
        return false;
    }
    // The whole file is parsed before anything changes, so a plan that is refused leaves the
    // earlier one and its marks in place. Importing only shows the values; nothing is written
    // until ApplyAll.
    site::ParsedPlan plan = site::ParsePlan(std::string_view(bytes->constData(), bytes->size()));
    if (!plan.error.empty()) {
        ShowError(this, QStringLiteral("План не принят: ") + QString::fromStdString(plan.error));
        return false;
    }
    m_model->ClearPending();
    int outside = 0;
    for (const site::PlanRow& row : plan.rows) {
        // A row without a unit in the table is counted for the message but stays in the plan.
        const int at = m_model->RowOf(row.address);
        if (at < 0) {
            ++outside;
            continue;
        }
        std::map<std::string, std::string> pending;
        // Should a row name the same field twice, the later value is the one shown.
        for (const site::PlanEdit& edit : row.edits)
            pending[edit.field] = edit.value;
        m_model->SetPending(at, std::move(pending));
    }
    m_plan = std::move(plan);
    m_planImported = true;
    UpdateActions();
    if (outside > 0)
        ShowMessage(this, QStringLiteral("Строк плана без блока в таблице: %1. "
                                         "«Применить все» запишет и их.")
                              .arg(outside));
    return true;
}

// Files.

std::optional<int> SiteWindow::BackupSelected(const QString& folder)
{
    int written = 0;
    int skipped = 0;
    for (const site::InventoryRow& row : SelectedReads()) {
        // Without a successful read there are no settings to save, so the unit is skipped and
        // counted. A file that cannot be written ends the whole run instead, and the backups
        // written before it stay in the folder.
        if (row.result != core::DeviceResult::Ok) {
            ++skipped;
            continue;
        }
        QString error;
        if (!WriteWholeFile(QDir(folder).filePath(BackupFileName(row)),
                            site::BackupText(row.settings), error)) {
            ShowError(this, error);
            return std::nullopt;
        }
        ++written;
    }
    QString text = QStringLiteral("Резервных копий записано: %1 в папку %2")
                       .arg(written)
                       .arg(QDir::toNativeSeparators(folder));
    if (skipped > 0)
        text += QStringLiteral(". Не прочитанных блоков пропущено: %1").arg(skipped);
    ShowStatus(text);
    return written;
}

std::optional<core::SettingsList> SiteWindow::LoadBackup(const QString& path)
{
    QString error;
    const std::optional<QByteArray> bytes = ReadSmallFile(path, error);
    if (!bytes) {
        ShowError(this, error);
        return std::nullopt;
    }
    site::BackupParse backup =
        site::ParseBackup(std::string_view(bytes->constData(), bytes->size()));
    if (!backup.error.empty()) {
        ShowError(this, QStringLiteral("Файл не является резервной копией: ") +
                            QString::fromStdString(backup.error));
        return std::nullopt;
    }
    // A member of a local object is not moved by a plain return, so without std::move the settings
    // would be copied.
    return std::move(backup.settings);
}

bool SiteWindow::RestoreSelected(const QString& backupPath, const QString& address,
                                 const QString& name)
{
    // Checks everything that can be checked without the unit, then asks for the password and
    // writes in the background. False means that nothing was started; true means that the checks
    // passed, and the outcome comes later in the result cell.
    const std::vector<site::InventoryRow> units = SelectedReads();
    if (Busy() || units.size() != 1)
        return false;
    std::optional<core::SettingsList> backup = LoadBackup(backupPath);
    if (!backup)
        return false;
    const std::optional<core::WindowFields> saved = site::FilledFields(*backup);
    if (!saved) {
        ShowError(this, QStringLiteral("Резервную копию нельзя записать: в ней адрес или число, "
                                       "которые окно не принимает"));
        return false;
    }
    // What differs from the backup goes in as the operator's edits, checked by the window's
    // rules as "Применить" checks them.
    const core::TVelType kind = core::GetVelType(*backup);
    const bool central = kind == core::TVelType::velGL;
    // The address goes to the field of the backup's kind, and the name only to a unit that is not
    // central. Both are trimmed, so a stray space does not count as a change.
    std::vector<FieldValue> changes = {
        {central ? "NewIPAddressGLEdit" : "NewIPAddressEdit", address.trimmed().toStdString()}};
    if (!central)
        changes.push_back({"DHCPNameEdit", name.trimmed().toStdString()});
    std::vector<core::FieldEdit> edits;
    std::vector<std::string> fields;
    core::WindowFields restored = *saved;
    for (const FieldValue& change : changes) {
        if (core::FieldText(*saved, change.field) == change.value)
            continue;
        core::ParsedEdit edit = core::ParseFieldEdit(change.field + "=" + change.value);
        if (!edit.edit) {
            ShowError(this, QString::fromStdString(edit.error));
            return false;
        }
        // The edit is applied to a copy of the backup's fields for the check below, and the same
        // edit is then handed to the restore, so that what is checked is what gets written.
        edit.edit(restored);
        edits.push_back(std::move(edit.edit));
        fields.push_back(change.field);
    }
    // Checked only after both edits are in, so the rules see the fields as they will be together.
    if (const std::optional<core::EditRefusal> refusal =
            core::CheckEditedFields(kind, restored, fields)) {
        ShowError(this, WriteRefusalText(*refusal));
        return false;
    }
    // The unit is remembered by its address and not by its row, since rows may shift before the
    // restore is done.
    const std::string target = site::AddressText(units.front().address);
    m_devicePassword.EnsureKnown(this, [this, target, settings = std::move(*backup),
                                        edits = std::move(edits), fields = std::move(fields)](
                                           const std::optional<std::string>& password) {
        if (!password || Busy())
            return;
        m_restoring = true;
        ShowBusy(true);
        // The request is filled here, before the task starts, because TableUnits reads the table.
        // The background part then uses only that request and a probe of its own, and ignores the
        // stop token, so a write is not cut off halfway.
        m_tasks->RunThenCallback(
            [request = site::RestoreRequest{.address = target,
                                            .backup = settings,
                                            .edits = edits,
                                            .editedFields = fields,
                                            .password = *password,
                                            .dryRun = false,
                                            .allowAddressInUse = false,
                                            .knownUnits = TableUnits(target)}](std::stop_token) {
                site::NetworkAddressProbe probe;
                return site::RestoreBackup(request, probe);
            },
            [this, target](const site::RestoreResult& result) {
                m_restoring = false;
                ShowBusy(false);
                const bool written = result.status == site::RestoreResult::Status::Written;
                // The row is looked up again, as the table may have changed in the meantime. A
                // failure is also shown in a message, in case the row is gone or out of view.
                if (const int at = m_model->RowOf(target); at >= 0)
                    m_model->SetOutcome(at, RestoreResultText(result), !written);
                if (!written)
                    ShowError(this, RestoreResultText(result));
                Q_EMIT workEnded();
                if (m_closeAfterWork)
                    close();
            });
    });
    return true;
}

bool SiteWindow::ExportTable(const QString& path, bool excel)
{
    // Excel splits columns at the system's list separator and takes a file as UTF-8 when it begins
    // with the byte order mark; the plain form has commas and no mark.
    const char separator = excel ? site::ExcelListSeparator() : ',';
    std::string table = excel ? std::string(site::kUtf8Bom) : std::string();
    table += site::CsvLine(site::InventoryHeader(), separator);
    // Records come from the reads behind the rows, in the model's order, so pending values, write
    // outcomes and the filter have no effect on the file.
    for (int row = 0; row < m_model->rowCount(); ++row)
        table += site::CsvLine(site::InventoryRecord(m_model->Read(row)), separator);
    QString error;
    if (!WriteWholeFile(path, table, error)) {
        ShowError(this, error);
        return false;
    }
    return true;
}

// The operator's side of the actions.

void SiteWindow::OpenSelectedUnit()
{
    // The table's activated signal comes here directly, past the disabled state of the action, so
    // the selection is checked again.
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    Q_EMIT openUnitRequested(
        QString::fromStdString(site::AddressText(m_model->Read(rows.front()).address)));
}

void SiteWindow::OpenWebPage()
{
    const std::vector<int> rows = SelectedRows();
    if (rows.size() != 1)
        return;
    QDesktopServices::openUrl(QUrl(
        QStringLiteral("http://%1/")
            .arg(QString::fromStdString(site::AddressText(m_model->Read(rows.front()).address)))));
}

std::unique_ptr<BulkEditDialog> SiteWindow::MakeEditDialog()
{
    const std::vector<site::InventoryRow> units = SelectedReads();
    // Gives nullptr when there is nothing to edit. Only the case without common fields is
    // explained to the operator, because the action is disabled in the others.
    if (Busy() || units.empty())
        return nullptr;
    const std::vector<std::string> fields = CommonFields(units);
    if (fields.empty()) {
        ShowError(this, QStringLiteral("У выбранных блоков нет общих полей: выберите прочитанные "
                                       "блоки одного типа"));
        return nullptr;
    }
    std::map<std::string, QString> locked;
    if (units.size() > 1) {
        for (const std::string& field : fields) {
            if (IsAddressField(field))
                locked[field] = kOwnAddressText;
        }
    }
    // The dialog checks its edits against copies of the units selected now, by the same CheckEdits
    // that EditSelected runs again before the write.
    return std::make_unique<BulkEditDialog>(
        fields, locked,
        [units](const std::vector<FieldValue>& edits) { return CheckEdits(units, edits); }, this);
}

void SiteWindow::EditSelectedWithDialog()
{
    const std::unique_ptr<BulkEditDialog> dialog = MakeEditDialog();
    if (dialog && dialog->exec() == QDialog::Accepted)
        EditSelected(dialog->Edits());
}

void SiteWindow::BackupWithDialog()
{
    const QString folder =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Папка для резервных копий"));
    if (!folder.isEmpty())
        BackupSelected(folder);
}

void SiteWindow::RestoreWithDialog()
{
    const std::vector<site::InventoryRow> units = SelectedReads();
    if (Busy() || units.size() != 1)
        return;
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Резервная копия"), {},
                                     QStringLiteral("Резервные копии (*.txt);;Все файлы (*)"));
    if (path.isEmpty())
        return;
    // Loaded here only to fill in the dialog; RestoreSelected takes the path and reads the file
    // again.
    const std::optional<core::SettingsList> backup = LoadBackup(path);
    if (!backup)
        return;
    // The replacement keeps its own address unless the operator gives another: the backup's
    // is most often still the address of the unit it was taken from. The backup's name is
    // offered to keep or change.
    const std::optional<core::WindowFields> saved = site::FilledFields(*backup);
    const std::optional<core::WindowFields> own = site::FilledFields(units.front().settings);
    // The kind is taken from the backup, as in RestoreSelected, so both use the same address
    // field. A unit of another kind is refused by the restore itself.
    const bool central = core::GetVelType(*backup) == core::TVelType::velGL;
    QDialog dialog(this);
    dialog.setWindowTitle(
        QStringLiteral("Восстановить в блок %1")
            .arg(QString::fromStdString(site::AddressText(units.front().address))));
    auto* form = new QFormLayout(&dialog);
    auto* address = new QLineEdit(&dialog);
    auto* name = new QLineEdit(&dialog);
    address->setObjectName(QStringLiteral("RestoreAddressEdit"));
    // When the unit's own settings cannot fill the fields, the address starts empty and the
    // operator has to type one.
    if (own)
        address->setText(
            DeviceNameText(central ? own->central.newIPAddressGL : own->terminal.newIPAddress));
    if (saved)
        name->setText(DeviceNameText(saved->terminal.dhcpName));
    form->addRow(QStringLiteral("IP-адрес:"), address);
    if (saved) {
        // Written only when no unit holds it: the check before the write refuses it otherwise.
        form->addRow(
            new QLabel(QStringLiteral("В копии: %1 (запишется, только если адрес свободен)")
                           .arg(DeviceNameText(central ? saved->central.newIPAddressGL
                                                       : saved->terminal.newIPAddress)),
                       &dialog));
    }
    if (!central)
        form->addRow(QStringLiteral("Имя:"), name);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Записать"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Отмена"));
    form->addRow(buttons);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    if (dialog.exec() == QDialog::Accepted)
        RestoreSelected(path, address->text(), name->text());
}

void SiteWindow::ExportWithDialog()
{
    QString filter;
    const QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Экспорт таблицы"), QStringLiteral("site.csv"),
        QStringLiteral("CSV для Excel (*.csv);;CSV (*.csv)"), &filter);
    // Both filters end in .csv, so the file's name cannot tell them apart; the chosen filter
    // decides the form.
    if (!path.isEmpty())
        ExportTable(path, filter.startsWith(QStringLiteral("CSV для Excel")));
}

void SiteWindow::OpenSiteWithDialog()
{
    const QString path = QFileDialog::getOpenFileName(this, QStringLiteral("Открыть объект"), {},
                                                      QStringLiteral("Объекты (*.velsite)"));
    if (!path.isEmpty())
        OpenSite(path);
}

void SiteWindow::SaveSiteWithDialog()
{
    QString path =
        QFileDialog::getSaveFileName(this, QStringLiteral("Сохранить объект"), windowFilePath(),
                                     QStringLiteral("Объекты (*.velsite)"));
    if (path.isEmpty())
        return;
    // The open dialog lists only *.velsite. "house" becomes "house.velsite", while "House.VELSITE"
    // stays as typed.
    if (!path.endsWith(QStringLiteral(".velsite"), Qt::CaseInsensitive))
        path += QStringLiteral(".velsite");
    SaveSite(path);
}

void SiteWindow::ImportWithDialog()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("План изменений"), {},
                                     QStringLiteral("CSV (*.csv *.txt);;Все файлы (*)"));
    if (!path.isEmpty())
        ImportPlan(path);
}

// The window.

void SiteWindow::closeEvent(QCloseEvent* event)
{
    SaveState();
    // A write under way finishes and is shown; the window closes once it has.
    if (m_planJob->Running() || m_restoring) {
        // The plan is asked to stop and the close is refused for now. PlanFinished or the
        // restore's callback calls close() again, and by then neither is running, so that second
        // call goes through below.
        m_planJob->Cancel();
        m_closeAfterWork = true;
        event->ignore();
        return;
    }
    // Reset so that a window shown again later does not close by itself after its next job. A read
    // or a search does not hold the window open: it is told to stop and the window closes at once.
    m_closeAfterWork = false;
    m_readJob->Cancel();
    m_cancelSearch.RequestStop();
    QMainWindow::closeEvent(event);
}

void SiteWindow::RestoreState()
{
    QSettings settings = WindowSettings();
    settings.beginGroup(kSettingsGroup);
    // On the first start there are no saved values. Qt refuses the empty arrays, and the window
    // and the columns keep their default sizes.
    restoreGeometry(settings.value(QStringLiteral("geometry")).toByteArray());
    m_ui->SiteTable->horizontalHeader()->restoreState(
        settings.value(QStringLiteral("columns")).toByteArray());
}

void SiteWindow::SaveState() const
{
    QSettings settings = WindowSettings();
    settings.beginGroup(kSettingsGroup);
    // The group and the key names must match those in RestoreState, or the saved layout would not
    // be found again.
    settings.setValue(QStringLiteral("geometry"), saveGeometry());
    settings.setValue(QStringLiteral("columns"), m_ui->SiteTable->horizontalHeader()->saveState());
}

} // namespace vel::gui
