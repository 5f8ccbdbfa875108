#include "gui/applyer_thread.h"

#include "device/http_exchange.h"
#include "gui/main_form.h"
#include "workers/write_worker.h"

namespace vel {

void TApplyerThread::Create(TMainForm& form, std::shared_ptr<workers::FormLink> link,
                            std::string devicePassword)
{
    // The GUI steps run only while the link is open, that is while the window exists.
    workers::WriteSteps steps;
    steps.copyPending = [&form](std::string& address, SettingsList& settings) {
        form.CopyPendingWrite(address, settings);
    };
    steps.post = &HTTPToolsUnit::PostSettingsWithStatus;
    steps.writeDone = [&form](const HTTPToolsUnit::PostResult& result) { form.WriteDone(result); };
    workers::StartWrite(std::move(link), std::move(devicePassword), std::move(steps));
}

} // namespace vel
