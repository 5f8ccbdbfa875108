#include "gui/device_handover.h"

#include <QElapsedTimer>
#include <QTimer>

#include <utility>

namespace vel::discoverunit {
namespace {

// How long one pass of the event loop may go on taking the records of a burst, and the
// pause after which a burst counts as over.
constexpr qint64 kServeBudgetMs = 3;
constexpr std::chrono::microseconds kBurstGap{500};

} // namespace

DeviceHandover::DeviceHandover(Handler handler)
    : m_handler(std::move(handler)), m_serveLater(new QTimer(this)),
      m_handover([this] { RecordQueued(); })
{
    m_serveLater->setSingleShot(true);
    m_serveLater->setInterval(0);
    connect(m_serveLater, &QTimer::timeout, this, &DeviceHandover::ServePending);
}

void DeviceHandover::Deliver(const TCEVELDevice& device)
{
    m_handover.Deliver(device);
}

void DeviceHandover::Cancel()
{
    m_handover.Cancel();
}

void DeviceHandover::RecordQueued()
{
    // Runs on the listening thread. One queued call at a time is enough, as each serves
    // every record it finds.
    bool post = false;
    {
        const std::lock_guard lock(m_arrivalMutex);
        m_recordQueued = true;
        post = !std::exchange(m_serveQueued, true);
    }
    m_arrival.notify_one();
    if (post) {
        QMetaObject::invokeMethod(this, &DeviceHandover::ServePending, Qt::QueuedConnection);
    }
}

bool DeviceHandover::WaitForNextRecord(std::chrono::nanoseconds timeout)
{
    std::unique_lock lock(m_arrivalMutex);
    const bool queued = m_arrival.wait_for(lock, timeout, [this] { return m_recordQueued; });
    m_recordQueued = false;
    return queued;
}

void DeviceHandover::ServePending()
{
    {
        const std::lock_guard lock(m_arrivalMutex);
        m_recordQueued = false;
    }
    if (m_handover.ServePending(m_handler) > 0) {
        // The listener hands over one record at a time and waits for each. Taking the records
        // of a burst as they come, rather than one per pass of the event loop (which repaints
        // the window each time), keeps a crowded LAN from being listed at the pace of painting.
        QElapsedTimer busy;
        busy.start();
        while (busy.elapsed() < kServeBudgetMs && WaitForNextRecord(kBurstGap)) {
            m_handover.ServePending(m_handler);
        }
    }
    // What came after the last look is served in a later pass, once the window has painted.
    bool more = false;
    {
        const std::lock_guard lock(m_arrivalMutex);
        more = m_recordQueued;
        m_serveQueued = more;
    }
    if (more) {
        m_serveLater->start();
    }
}

} // namespace vel::discoverunit
