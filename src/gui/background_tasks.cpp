#include "gui/background_tasks.h"

namespace vel::gui {

BackgroundTasks::BackgroundTasks(QObject* parent) : QObject(parent) {}

BackgroundTasks::~BackgroundTasks()
{
    for (Started& running : m_running)
        running.stop.request_stop();
    for (Started& running : m_running) {
        // Ended tasks hand nothing back to a window that is going away.
        running.watcher->disconnect(this);
        running.watcher->waitForFinished();
    }
    m_pool.waitForDone();
}

} // namespace vel::gui
