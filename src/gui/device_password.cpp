#include "gui/device_password.h"

#include <QString>

#include "core/device_result.h"
#include "gui/message_boxes.h"
#include "gui/password_dialog.h"

namespace vel::credentials {
namespace {

class SystemPasswordStore : public PasswordStore {
public:
    LoadResult Load() override { return LoadDevicePassword(); }
    StoreStatus Save(const std::string& password) override { return SaveDevicePassword(password); }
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

bool DevicePasswordSetting::EnsureKnown(QWidget* parent)
{
    LoadOnce();
    if (m_password)
        return true;
    const std::optional<QString> answer = PasswordDialog::Ask(parent, QString());
    if (!answer)
        return false;
    Keep(parent, *answer);
    return true;
}

void DevicePasswordSetting::OfferAfterAuthFailure(QWidget* parent)
{
    if (const std::optional<QString> answer =
            PasswordDialog::Ask(parent, QString::fromUtf8(kMessageAuthRefused)))
        Keep(parent, *answer);
}

void DevicePasswordSetting::Edit(QWidget* parent)
{
    // Loaded first, so the operator sees whether a password is stored and a cancel keeps it.
    LoadOnce();
    const QString& state =
        !m_password ? kStateUnknown : (m_storeUsable ? kStateStored : kStateSessionOnly);
    if (const std::optional<QString> answer = PasswordDialog::Ask(parent, state))
        Keep(parent, *answer);
}

void DevicePasswordSetting::LoadOnce()
{
    if (m_loadTried)
        return;
    m_loadTried = true;
    LoadResult loaded = m_store.Load();
    if (loaded.status == StoreStatus::Ok)
        m_password = std::move(loaded.password);
    else if (loaded.status == StoreStatus::Unavailable)
        m_storeUsable = false;
}

void DevicePasswordSetting::Keep(QWidget* parent, const QString& password)
{
    m_password = password.toStdString();
    // A store that failed once is not asked again this session: each try may cost a time-out.
    if (m_storeUsable && m_store.Save(*m_password) != StoreStatus::Ok)
        m_storeUsable = false;
    if (!m_storeUsable && !m_toldNotRemembered) {
        m_toldNotRemembered = true;
        ShowMessage(parent, kNotRemembered);
    }
}

} // namespace vel::credentials
