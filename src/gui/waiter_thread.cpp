#include "gui/waiter_thread.h"

#include <QLineEdit>

#include "device/read_out.h"
#include "gui/main_form.h"
#include "workers/read_out_worker.h"

namespace vel {

void TWaiterThread::Create(TMainForm& form, std::shared_ptr<workers::FormLink> link,
                           std::string devicePassword)
{
    // The GUI steps run only while the link is open, that is while the window exists.
    workers::ReadOutSteps steps;
    steps.addressText = [&form] { return form.IPAddressEdit()->text().toStdString(); };
    steps.read = &HTTPToolsUnit::ReadVelSettings;
    steps.tell = [&form](std::string_view message) { form.TellReadFailure(message); };
    steps.readDone = [&form](const SettingsList& settings) { form.ReadDone(settings); };
    steps.readFailed = [&form](const HTTPToolsUnit::ReadOutcome& outcome) {
        form.ReadFailed(outcome);
    };
    workers::StartReadOut(std::move(link), std::move(devicePassword), std::move(steps));
}

} // namespace vel
