#pragma once

#include <QObject>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "core/discovery_answer.h"
#include "discovery/blocking_handover.h"

class QTimer;

namespace vel::discoverunit {

// Brings the listening thread's records onto the GUI thread, one synchronous hand-over each,
// and keeps the GUI thread free to paint while a crowded LAN answers.
class DeviceHandover : public QObject {
public:
    using Handler = std::function<void(const TCEVELDevice&)>;

    // handler runs on the thread that owns this object.
    explicit DeviceHandover(Handler handler);

    // Listening thread: returns once the handler has taken the record, or after Cancel.
    void Deliver(const TCEVELDevice& device);
    // Owner's thread: runs the handler on what is queued and on what follows in the same
    // burst, for a few milliseconds at most; the rest comes in a later pass.
    void ServePending();
    // Releases a waiting listener and every later one at once; for shutdown.
    void Cancel();

private:
    void RecordQueued();
    [[nodiscard]] bool WaitForNextRecord(std::chrono::nanoseconds timeout);

    Handler m_handler;
    QTimer* m_serveLater;
    // What the listening thread tells this thread about queued records.
    std::mutex m_arrivalMutex;
    std::condition_variable m_arrival;
    bool m_recordQueued = false;
    bool m_serveQueued = false;
    BlockingHandover<TCEVELDevice> m_handover;
};

} // namespace vel::discoverunit
