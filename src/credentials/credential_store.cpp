#include "credentials/credential_store.h"

#include <functional>

#include <QByteArray>
#include <QEventLoop>
#include <QString>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace vel::credentials {
namespace {

const QString kService = QStringLiteral("velconfig");
const QString kKey = QStringLiteral("DevicePassword");

// Long enough for the operator to answer an unlock prompt of the store, short enough that a
// store which never answers does not hold the caller for good.
constexpr int kStoreTimeoutMs = 30000;

StoreStatus StatusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return StoreStatus::Ok;
    case QKeychain::EntryNotFound:
        return StoreStatus::NotFound;
    default:
        return StoreStatus::Unavailable;
    }
}

// Starts the job and waits for its end in a local event loop; onFinished sees the finished
// job. Operator input is held back meanwhile so no window handler runs inside the wait. After
// a time-out the job is left to finish and delete itself; its late answer reaches no one.
StoreStatus Run(QKeychain::Job* job, const std::function<void(QKeychain::Job&)>& onFinished)
{
    QEventLoop loop;
    StoreStatus status = StoreStatus::Unavailable;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&](QKeychain::Job* finished) {
        status = StatusOf(finished->error());
        onFinished(*finished);
        loop.quit();
    });
    QTimer::singleShot(kStoreTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    return status;
}

} // namespace

LoadResult LoadDevicePassword()
{
    // Jobs delete themselves once finished.
    auto* job = new QKeychain::ReadPasswordJob(kService);
    job->setKey(kKey);
    LoadResult result;
    result.status = Run(job, [&result](QKeychain::Job& finished) {
        const QByteArray data = static_cast<QKeychain::ReadPasswordJob&>(finished).binaryData();
        result.password.assign(data.constData(), static_cast<std::size_t>(data.size()));
    });
    if (result.status != StoreStatus::Ok)
        result.password.clear();
    return result;
}

StoreStatus SaveDevicePassword(const std::string& password)
{
    auto* job = new QKeychain::WritePasswordJob(kService);
    job->setKey(kKey);
    // The exact bytes, so any password comes back as it was given.
    job->setBinaryData(QByteArray(password.data(), static_cast<qsizetype>(password.size())));
    return Run(job, [](QKeychain::Job&) {});
}

} // namespace vel::credentials
