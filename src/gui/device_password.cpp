/*
 * Holds the device password for the session, taking it from the store first and from the
 * operator's dialog when the store gave none. EnsureKnown and Edit go through LoadOnce, which asks
 * the store a single time and queues the steps that arrive before its answer.
 * OfferAfterAuthFailure asks the operator directly. Each password the operator enters passes
 * through Keep, which puts it in memory and then tries to save it, unless the store has already
 * proved unusable.
 */
#include "gui/device_password.h"

#include <QPointer>
#include <QString>

#include <utility>

#include "core/device_result.h"
#include "gui/message_boxes.h"
#include "gui/password_dialog.h"

namespace vel::gui {
namespace {

class SystemPasswordStore : public PasswordStore {
public:
    void Load(QObject* context, std::function<void(const credentials::LoadResult&)> done) override
    {
        credentials::LoadDevicePassword(context, std::move(done));
    }
    void Save(const std::string& password, QObject* context,
              std::function<void(credentials::StoreStatus)> done) override
    {
        credentials::SaveDevicePassword(password, context, std::move(done));
    }
};

PasswordStore& SystemStore()
{
    static SystemPasswordStore store;
    return store;
}

const QString kNotRemembered =
    QStringLiteral("Хранилище паролей недоступно: пароль устройства будет действовать только до "
                   "закрытия программы.");
const QString kStateUnknown = QStringLiteral("Пароль не задан");
const QString kStateStored = QStringLiteral("Пароль сохранён");
const QString kStateSessionOnly = QStringLiteral("Пароль хранится только до закрытия программы");

} // namespace

DevicePasswordSetting::DevicePasswordSetting(QObject* parent)
    : DevicePasswordSetting(SystemStore(), parent)
{
}

DevicePasswordSetting::DevicePasswordSetting(PasswordStore& store, QObject* parent)
    : QObject(parent), m_store(store)
{
}

std::optional<std::string> DevicePasswordSetting::Current() const
{
    return m_password;
}

void DevicePasswordSetting::EnsureKnown(QWidget* parent, Then then)
{
    // The caller may be gone by the time the store has answered.
    const QPointer<QWidget> caller(parent);
    // A null QPointer alone cannot tell a caller that was destroyed from one that was never given;
    // only the first must drop the step.
    const bool hasCaller = parent != nullptr;
    LoadOnce([this, caller, hasCaller, then = std::move(then)] {
        if (hasCaller && caller.isNull())
            return;
        // Checked after the load, since an earlier step in the same queue may already have asked
        // the operator.
        if (!m_password) {
            const std::optional<QString> answer = PasswordDialog::Ask(caller, QString());
            if (!answer) {
                then(std::nullopt);
                return;
            }
            Keep(caller, *answer);
        }
        then(m_password);
    });
}

void DevicePasswordSetting::OfferAfterAuthFailure(QWidget* parent, Then then)
{
    const std::optional<QString> answer =
        PasswordDialog::Ask(parent, QString::fromUtf8(core::kMessageAuthRefused));
    if (answer)
        Keep(parent, *answer);
    // A cancel hands on nothing although the old password stays in m_password. The callback is
    // optional, and calling an empty std::function would throw.
    if (then)
        then(answer ? m_password : std::nullopt);
}

void DevicePasswordSetting::Edit(QWidget* parent)
{
    // Loaded first, so the operator sees whether a password is stored and a cancel keeps it.
    const QPointer<QWidget> caller(parent);
    const bool hasCaller = parent != nullptr;
    LoadOnce([this, caller, hasCaller] {
        if (hasCaller && caller.isNull())
            return;
        const QString& state =
            !m_password ? kStateUnknown : (m_storeUsable ? kStateStored : kStateSessionOnly);
        if (const std::optional<QString> answer = PasswordDialog::Ask(caller, state))
            Keep(caller, *answer);
    });
}

void DevicePasswordSetting::LoadOnce(std::function<void()> then)
{
    if (m_loaded) {
        then();
        return;
    }
    // Queued before the store is asked, because the store may answer within the Load call.
    m_afterLoad.push_back(std::move(then));
    // A load is already under way; its answer runs this step too.
    if (std::exchange(m_loadTried, true))
        return;
    m_store.Load(this, [this](const credentials::LoadResult& loaded) {
        // Any other status leaves no password but keeps the store usable, so one entered later is
        // still saved.
        if (loaded.status == credentials::StoreStatus::Ok)
            m_password = loaded.password;
        else if (loaded.status == credentials::StoreStatus::Unavailable)
            m_storeUsable = false;
        // Set before the steps run, so that a step calling LoadOnce again runs at once instead of
        // joining a queue nobody will empty.
        m_loaded = true;
        for (const std::function<void()>& step : std::exchange(m_afterLoad, {}))
            step();
    });
}

void DevicePasswordSetting::Keep(QWidget* parent, const QString& password)
{
    // Set before saving, so the password works for this session whatever the store answers.
    m_password = password.toStdString();
    const QPointer<QWidget> caller(parent);
    const auto tellNotRemembered = [this, caller] {
        // The flag belongs to the setting, so later failures and further password changes do not
        // repeat the message.
        if (!std::exchange(m_toldNotRemembered, true))
            ShowMessage(caller, kNotRemembered);
    };
    if (!m_storeUsable) {
        tellNotRemembered();
        return;
    }
    // A store that failed once is not asked again this session: each try may cost a time-out.
    m_store.Save(*m_password, this, [this, tellNotRemembered](credentials::StoreStatus status) {
        if (status == credentials::StoreStatus::Ok)
            return;
        m_storeUsable = false;
        tellNotRemembered();
    });
}

} // namespace vel::gui
