#include "main_form_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace vel::test {
namespace {

// A read-out that gets no connection tries two ports, each within a few seconds.
constexpr int kReadOutWaitMs = 15'000;

} // namespace

credentials::LoadResult MemoryPasswordStore::Load()
{
    if (!m_stored)
        return {credentials::StoreStatus::NotFound, {}};
    return {credentials::StoreStatus::Ok, *m_stored};
}

credentials::StoreStatus MemoryPasswordStore::Save(const std::string& password)
{
    m_stored = password;
    return credentials::StoreStatus::Ok;
}

MainFormFixture::MainFormFixture(std::optional<std::string> storedPassword)
    : store(std::move(storedPassword)), devicePassword(store),
      form(std::make_unique<TMainForm>(devicePassword))
{
}

QString MainFormFixture::StatusPanel(int index) const
{
    return Find<QLabel>(index == 0 ? "StatusPanel0" : "StatusPanel1")->text();
}

bool MainFormFixture::Connect(const QString& address)
{
    form->IPAddressEdit()->setText(address);
    QTest::mouseClick(form->ConDisconButton(), Qt::LeftButton);
    return QTest::qWaitFor([this] { return form->IsConnected(); }, kReadOutWaitMs);
}

bool MainFormFixture::ConnectFails(const QString& address)
{
    form->IPAddressEdit()->setText(address);
    const qsizetype shown = messages.Shown().size();
    QTest::mouseClick(form->ConDisconButton(), Qt::LeftButton);
    auto* discover = Find<QPushButton>("DiscoverButton");
    return QTest::qWaitFor([&] { return messages.Shown().size() > shown && discover->isEnabled(); },
                           kReadOutWaitMs);
}

} // namespace vel::test
