#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <utility>
#include <vector>

#include "core/discovery_answer.h"

class QLabel;
class QTimer;
class QTreeWidgetItem;

namespace Ui {
class DiscoverForm;
}

namespace vel::discovery {
class TCEUDPThrd;
}

namespace vel::gui {

// The discovery window, a tool window of the window that owns it: runs 2000 ms searches, lists
// the units that answer and tells which one the operator chose. Closing it only hides it.
class TDiscoverForm : public QWidget {
    Q_OBJECT

public:
    // Stays above the owner and takes its font.
    explicit TDiscoverForm(QWidget& owner);
    ~TDiscoverForm() override;

    TDiscoverForm(const TDiscoverForm&) = delete;
    TDiscoverForm& operator=(const TDiscoverForm&) = delete;

    // Shows the window (not modal) and presses "Обновить".
    void ShowAndSearch();

    // Appends a row for the unit unless its IP and MAC texts are listed already. Rows of an
    // address that more than one MAC answers for are marked, naming the MACs.
    void AddDevice(const core::TCEVELDevice& device);
    [[nodiscard]] bool IsDeviceListed(const QString& mac, const QString& ip) const;
    // Every listed unit, in the list's order.
    [[nodiscard]] std::vector<core::TCEVELDevice> ListedUnits() const;

    // The listener of the search in progress, or nullptr.
    [[nodiscard]] const discovery::TCEUDPThrd* DiscoveryThread() const
    {
        return m_discoveryThread.get();
    }

Q_SIGNALS:
    // The operator chose a unit by a double click or Return; the window has closed.
    void unitChosen(const QString& address);
    // "Все в таблицу объекта": the units listed, in the list's order.
    void siteTableRequested(const std::vector<vel::core::TCEVELDevice>& units);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FormCreate();
    void DiscoButtonClick();
    void Timer1Timer();
    void DevicesListViewDblClick();
    void CloseButtonClick();

    void MarkSharedAddress(const QList<QTreeWidgetItem*>& rows);
    void WaitForListenerEnd();
    void ShowSearchState();
    void ExplainEmptySearch();

    std::unique_ptr<Ui::DiscoverForm> m_ui;
    QLabel* m_hint = nullptr;
    // Counts the searches, so that an answer about an earlier one is dropped.
    int m_searchNumber = 0;
    QTimer* Timer1;
    // The end of a search: the pause after the stop request, then the look for the end.
    QTimer* m_stopPause;
    QTimer* m_endPoll;
    std::unique_ptr<discovery::TCEUDPThrd> m_discoveryThread;
    // The IP and MAC texts of every row, so that a check for a listed unit need not read each
    // row: with a thousand units answering, that kept the window from painting.
    QSet<std::pair<QString, QString>> m_listedPairs;
    // The rows of each listed IP text, in the order they came.
    QHash<QString, QList<QTreeWidgetItem*>> m_rowsByAddress;
    // From Timer1's event to the listener's end; a press of "Обновить" meanwhile waits.
    bool m_ending = false;
    bool m_searchAfterEnd = false;
};

} // namespace vel::gui

// A row keeps its unit's record; the site table takes the list over a queued connection.
Q_DECLARE_METATYPE(vel::core::TCEVELDevice)
Q_DECLARE_METATYPE(std::vector<vel::core::TCEVELDevice>)
