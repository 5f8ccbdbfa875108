#pragma once

#include <memory>
#include <string>

#include <QObject>

#include "core/settings_list.h"
#include "core/window_fields.h"
#include "device/http_exchange.h"
#include "device/read_out.h"

namespace vel::gui {

class BackgroundTasks;

// The main window's work with its unit, without widgets: the settings last read from the unit,
// the settings of the last write and where they went, and the device work that reads and
// writes them off the GUI thread. Each outcome comes back as a signal on the GUI thread, only
// while the session lives. Destroying the session asks its work to stop and waits for it.
class UnitSession : public QObject {
    Q_OBJECT

public:
    explicit UnitSession(QObject* parent = nullptr);
    ~UnitSession() override;

    UnitSession(const UnitSession&) = delete;
    UnitSession& operator=(const UnitSession&) = delete;

    // The unit last read from, or being read.
    [[nodiscard]] const std::string& Address() const { return m_address; }
    // The settings of the last read-out that succeeded.
    [[nodiscard]] const core::SettingsList& ReadList() const { return m_readList; }
    void ClearReadList() { m_readList.Clear(); }
    // Fills the window's fields from the read list, which the fill amends (core::FillFields).
    void FillFields(core::WindowFields& fields);
    // Reads the unit's settings at once. readEnded gives the outcome; a read-out that
    // succeeded has become ReadList() by then.
    void StartRead(std::string address, std::string devicePassword);

    // The settings of the last write, and the unit they went to.
    [[nodiscard]] const core::SettingsList& ApplyList() const { return m_applyList; }
    [[nodiscard]] const std::string& ApplyAddress() const { return m_applyAddress; }
    void ClearApplyList() { m_applyList.Clear(); }
    // Writes the settings to the unit; writeEnded gives the outcome. The write counts as
    // running from this call, though it starts a moment later, once the press that asked for
    // it has been handled.
    void StartWrite(std::string address, core::SettingsList settings, std::string devicePassword);
    // Writes started whose outcome has not been handed back yet.
    [[nodiscard]] int WritesRunning() const { return m_writesRunning; }

    // The window is to close once the writes under way have ended.
    [[nodiscard]] bool CloseAfterWrite() const { return m_closeAfterWrite; }
    // True the first time only.
    bool RequestCloseAfterWrite();

Q_SIGNALS:
    void readEnded(const vel::device::ReadResult& result);
    // WritesRunning() no longer counts the write that ended.
    void writeEnded(const vel::device::WriteResult& result);

private:
    std::string m_address;
    core::SettingsList m_readList;
    std::string m_applyAddress;
    core::SettingsList m_applyList;
    int m_writesRunning = 0;
    bool m_closeAfterWrite = false;
    // Last: destroyed first, so no task hands anything back to a session being taken apart.
    std::unique_ptr<BackgroundTasks> m_tasks;
};

} // namespace vel::gui
