#include "gui/unit_session.h"

#include <chrono>
#include <stop_token>
#include <utility>

#include <QTimer>

#include "core/device_result.h"
#include "core/settings_fill.h"
#include "gui/background_tasks.h"

namespace vel::gui {
namespace {

// A write waits this long before it starts, so that the press which asked for it has been
// handled.
constexpr std::chrono::milliseconds kWriteStartDelay{10};

} // namespace

UnitSession::UnitSession(QObject* parent)
    : QObject(parent), m_tasks(std::make_unique<BackgroundTasks>())
{
}

// Running device work is stopped and ends before the session's lists go (m_tasks is the last
// member, so it is destroyed first).
UnitSession::~UnitSession() = default;

void UnitSession::StartRead(std::string address, std::string devicePassword)
{
    m_address = address;
    m_tasks->RunThenCallback(
        [address = std::move(address),
         devicePassword = std::move(devicePassword)](std::stop_token stop) {
            return device::ReadVelSettings(address, devicePassword, std::move(stop));
        },
        [this](const device::ReadResult& result) {
            if (result.code == core::DeviceResult::Ok)
                m_readList = result.settings;
            Q_EMIT readEnded(result);
        });
}

void UnitSession::StartWrite(std::string address, core::SettingsList settings,
                             std::string devicePassword)
{
    m_applyAddress = address;
    m_applyList = settings;
    ++m_writesRunning;
    // Each write posts what it was given, even when another starts before it.
    auto post = [address = std::move(address), settings = std::move(settings),
                 devicePassword = std::move(devicePassword)](std::stop_token stop) {
        return device::PostSettings(address, settings, devicePassword, std::move(stop));
    };
    QTimer::singleShot(kWriteStartDelay, this, [this, post = std::move(post)] {
        m_tasks->RunThenCallback(post, [this](const device::WriteResult& result) {
            --m_writesRunning;
            Q_EMIT writeEnded(result);
        });
    });
}

void UnitSession::FillFields(core::WindowFields& fields)
{
    core::FillFields(m_readList, fields);
}

bool UnitSession::RequestCloseAfterWrite()
{
    return !std::exchange(m_closeAfterWrite, true);
}

} // namespace vel::gui
