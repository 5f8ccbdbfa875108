#include "gui/discover_form.h"

#include "ui_discover_form.h"

#include <QAction>
#include <QFutureWatcher>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidgetItem>
#include <QtConcurrent/QtConcurrentRun>

#include <array>
#include <chrono>
#include <utility>

#include "core/nothing_found_hint.h"
#include "discovery/discovery_exchange.h"
#include "discovery/search_facts.h"
#include "discovery/udp_listener.h"
#include "gui/device_name_text.h"
#include "gui/message_boxes.h"
#include "gui/window_placement.h"

namespace vel::gui {
namespace {

constexpr int kSearchMs = 2000;
constexpr int kStopPauseMs = 100;
// How often the end of a stopped listener is looked for; each look takes microseconds.
constexpr int kEndPollMs = 5;

// The row's caption, the unit's IP address, and its first sub-item, the MAC address.
constexpr int kIpColumn = 0;
constexpr int kMacColumn = 1;
// The row's unit record, on its first column.
constexpr int kUnitRole = Qt::UserRole;
constexpr std::array<int, 5> kColumnWidths = {100, 120, 120, 70, 140};

// A tool window of its owner, so it stays above it. Fixed border; system menu (with
// its close box) and minimise only.
constexpr Qt::WindowFlags kWindowFlags = Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                         Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                                         Qt::WindowCloseButtonHint;

// Rows of an address that more than one MAC answers for: a duplicate address on site.
const QColor kSharedAddressColour(192, 0, 0);

bool IsReturnKey(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TDiscoverForm::TDiscoverForm(QWidget& owner)
    : QWidget(&owner, kWindowFlags), m_ui(std::make_unique<Ui::DiscoverForm>()),
      Timer1(new QTimer(this)), m_stopPause(new QTimer(this)), m_endPoll(new QTimer(this))
{
    // The owner's font, not the application's; set before the controls are made.
    setAttribute(Qt::WA_WindowPropagation);
    setFont(owner.font());
    m_ui->setupUi(this);
    // Return presses a focused button and picks the selected unit, as on Windows.
    m_ui->DiscoButton->setAutoDefault(true);
    m_ui->CloseButton->setAutoDefault(true);
    m_ui->DevicesListView->installEventFilter(this);
    FormCreate();
}

// The listener is joined first: after that nothing more is queued for this window, and what
// is queued goes with it.
TDiscoverForm::~TDiscoverForm()
{
    m_discoveryThread.reset();
}

void TDiscoverForm::FormCreate()
{
    setFixedSize(size());
    MoveOntoScreen(*this, QPoint(420, 246));

    QHeaderView* header = m_ui->DevicesListView->header();
    header->setSectionsClickable(false);
    for (int column = 0; column < static_cast<int>(kColumnWidths.size()); ++column) {
        header->resizeSection(column, kColumnWidths[static_cast<std::size_t>(column)]);
    }

    // The search's outcome when nothing answered, over the empty list.
    m_hint = new QLabel(m_ui->DevicesListView->viewport());
    m_hint->setObjectName(QStringLiteral("SearchHintLabel"));
    m_hint->setWordWrap(true);
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setForegroundRole(QPalette::PlaceholderText);
    m_hint->hide();

    // In the list's context menu, so that the window's fixed layout stays as it is.
    auto* siteTableAction = new QAction(QStringLiteral("Все в таблицу объекта"), this);
    siteTableAction->setObjectName(QStringLiteral("SiteTableAction"));
    connect(siteTableAction, &QAction::triggered, this,
            [this] { Q_EMIT siteTableRequested(ListedUnits()); });
    m_ui->DevicesListView->addAction(siteTableAction);
    m_ui->DevicesListView->setContextMenuPolicy(Qt::ActionsContextMenu);

    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(kSearchMs);
    // A coarse timer may fire up to 5 % early, which would cut the search short.
    Timer1->setTimerType(Qt::PreciseTimer);
    m_stopPause->setSingleShot(true);
    m_stopPause->setInterval(kStopPauseMs);
    m_stopPause->setTimerType(Qt::PreciseTimer);
    m_endPoll->setInterval(kEndPollMs);

    connect(m_ui->DiscoButton, &QPushButton::clicked, this, &TDiscoverForm::DiscoButtonClick);
    connect(m_ui->CloseButton, &QPushButton::clicked, this, &TDiscoverForm::CloseButtonClick);
    connect(m_ui->DevicesListView, &QTreeWidget::itemDoubleClicked, this,
            &TDiscoverForm::DevicesListViewDblClick);
    connect(Timer1, &QTimer::timeout, this, &TDiscoverForm::Timer1Timer);
    connect(m_stopPause, &QTimer::timeout, this, &TDiscoverForm::WaitForListenerEnd);
    connect(m_endPoll, &QTimer::timeout, this, &TDiscoverForm::WaitForListenerEnd);
}

void TDiscoverForm::ShowAndSearch()
{
    show();
    raise();
    activateWindow();
    m_ui->DiscoButton->click();
}

void TDiscoverForm::DiscoButtonClick()
{
    if (m_ending) {
        // The ending search finishes first, as if this press had waited for it.
        m_searchAfterEnd = true;
        return;
    }
    m_ui->DevicesListView->clear();
    m_hint->hide();
    ++m_searchNumber;
    m_listedPairs.clear();
    m_rowsByAddress.clear();
    if (!m_discoveryThread) {
        // Each record reaches the window as a queued call, with the window as its context.
        m_discoveryThread =
            std::make_unique<discovery::TCEUDPThrd>([this](const core::TCEVELDevice& device) {
                QMetaObject::invokeMethod(
                    this, [this, device] { AddDevice(device); }, Qt::QueuedConnection);
            });
    }
    try {
        discovery::SendDiscoveryRequest(core::DiscoveryRequest);
    } catch (const discovery::DiscoverySendError& error) {
        // The listener stays and keeps listing answers until a later search ends it.
        ShowError(this, QStringLiteral("Ошибка при отправке запроса поиска: %1 %2")
                            .arg(error.ErrorNumber())
                            .arg(QString::fromStdString(error.Description())));
        return;
    }
    if (!Timer1->isActive()) {
        Timer1->start();
    }
    ShowSearchState();
}

void TDiscoverForm::AddDevice(const core::TCEVELDevice& device)
{
    const QString ip = QString::fromStdString(device.IPAddress);
    const QString mac = QString::fromStdString(device.MACAddress);
    if (IsDeviceListed(mac, ip)) {
        return;
    }
    m_listedPairs.insert({ip, mac});
    m_hint->hide();
    auto* row = new QTreeWidgetItem(m_ui->DevicesListView,
                                    {ip, mac, QString::fromStdString(device.TypeName),
                                     QString::fromStdString(device.Version),
                                     DeviceNameText(device.DeviceName)});
    // The texts shown are not the record: the name's bytes may not be UTF-8.
    row->setData(kIpColumn, kUnitRole, QVariant::fromValue(device));
    QList<QTreeWidgetItem*>& rows = m_rowsByAddress[ip];
    rows.append(row);
    if (rows.size() > 1)
        MarkSharedAddress(rows);
}

void TDiscoverForm::MarkSharedAddress(const QList<QTreeWidgetItem*>& rows)
{
    QStringList macs;
    for (const QTreeWidgetItem* row : rows)
        macs.append(row->text(kMacColumn));
    const QString tip =
        QStringLiteral("IP-адрес %1 у нескольких блоков: %2")
            .arg(rows.constFirst()->text(kIpColumn), macs.join(QStringLiteral(", ")));
    for (QTreeWidgetItem* row : rows) {
        for (int column = 0; column < row->columnCount(); ++column) {
            row->setForeground(column, kSharedAddressColour);
            row->setToolTip(column, tip);
        }
    }
}

bool TDiscoverForm::IsDeviceListed(const QString& mac, const QString& ip) const
{
    return m_listedPairs.contains({ip, mac});
}

std::vector<core::TCEVELDevice> TDiscoverForm::ListedUnits() const
{
    const QTreeWidget* list = m_ui->DevicesListView;
    std::vector<core::TCEVELDevice> units;
    units.reserve(static_cast<std::size_t>(list->topLevelItemCount()));
    for (int row = 0; row < list->topLevelItemCount(); ++row)
        units.push_back(
            list->topLevelItem(row)->data(kIpColumn, kUnitRole).value<core::TCEVELDevice>());
    return units;
}

void TDiscoverForm::Timer1Timer()
{
    if (m_ending) {
        return;
    }
    m_ending = true;
    m_discoveryThread->RequestStop();
    // The pause and the wait for the listener's end run from the event loop, so the window
    // keeps painting and keeps taking the records still being handed over.
    m_stopPause->start();
}

void TDiscoverForm::WaitForListenerEnd()
{
    if (!m_discoveryThread->WaitFor(std::chrono::milliseconds(0))) {
        if (!m_endPoll->isActive()) {
            m_endPoll->start();
        }
        return;
    }
    m_endPoll->stop();
    m_discoveryThread->Join();
    m_discoveryThread.reset();
    // The records the listener queued before its end are listed within the search.
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    Timer1->stop();
    m_ending = false;
    ShowSearchState();
    if (m_ui->DevicesListView->topLevelItemCount() == 0 && !m_searchAfterEnd)
        ExplainEmptySearch();
    if (std::exchange(m_searchAfterEnd, false)) {
        DiscoButtonClick();
    }
}

// Why no unit answered, as far as the system tells (on Windows: the network's profile and the
// firewall's rules, asked off the GUI thread as the calls may take a while), shown in the
// empty list until the next search or answer.
void TDiscoverForm::ExplainEmptySearch()
{
    auto* facts = new QFutureWatcher<std::string>(this);
    connect(facts, &QFutureWatcherBase::finished, this, [this, facts, search = m_searchNumber] {
        facts->deleteLater();
        const bool stillEmpty = search == m_searchNumber && !Timer1->isActive() &&
                                m_ui->DevicesListView->topLevelItemCount() == 0;
        if (!stillEmpty)
            return;
        m_hint->setText(QString::fromStdString(facts->result()));
        m_hint->setGeometry(m_ui->DevicesListView->viewport()->rect().adjusted(16, 8, -16, -8));
        m_hint->show();
    });
    facts->setFuture(
        QtConcurrent::run([] { return core::NothingFoundHint(discovery::GatherSearchFacts()); }));
}

void TDiscoverForm::ShowSearchState()
{
    QWidget* rows = m_ui->DevicesListView->viewport();
    if (Timer1->isActive()) {
        rows->setCursor(Qt::BusyCursor);
    } else {
        rows->unsetCursor();
    }
}

void TDiscoverForm::DevicesListViewDblClick()
{
    const QList<QTreeWidgetItem*> selected = m_ui->DevicesListView->selectedItems();
    if (selected.isEmpty()) {
        return;
    }
    const QString ip = selected.first()->text(kIpColumn);
    // Closed first, so that the window that takes the address can take the activation too.
    close();
    Q_EMIT unitChosen(ip);
}

bool TDiscoverForm::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_ui->DevicesListView && IsReturnKey(event)) {
        DevicesListViewDblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// Esc closes the window, as it does a Windows dialog; the list and the buttons pass it on.
void TDiscoverForm::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        CloseButtonClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TDiscoverForm::CloseButtonClick()
{
    close();
}

} // namespace vel::gui
