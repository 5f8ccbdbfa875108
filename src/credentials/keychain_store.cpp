/*
 * Turns a store request into one QtKeychain job and maps its outcome to the store's own status.
 * StartStoreRequest returns as soon as the job is started; the answer comes later, when the job
 * signals its end.
 */
#include <QString>

#include <qt6keychain/keychain.h>

#include "credentials/store_request.h"

namespace vel::credentials::detail {
namespace {

const QString kService = QStringLiteral("velconfig");
const QString kKey = QStringLiteral("DevicePassword");

StoreStatus StatusOf(QKeychain::Error error)
{
    switch (error) {
    case QKeychain::NoError:
        return StoreStatus::Ok;
    case QKeychain::EntryNotFound:
        return StoreStatus::NotFound;
    // Every other error counts as Unavailable, so NotFound is told only when the store itself
    // reports no such entry.
    default:
        return StoreStatus::Unavailable;
    }
}

} // namespace

void StartStoreRequest(const StoreRequest& request, StoreAnswer answer)
{
    QKeychain::Job* job = nullptr;
    if (request.kind == StoreRequest::Kind::Write) {
        auto* write = new QKeychain::WritePasswordJob(kService);
        // Binary data, not text, so the password's exact bytes survive without a character
        // conversion.
        write->setBinaryData(request.secret);
        job = write;
    } else {
        job = new QKeychain::ReadPasswordJob(kService);
    }
    job->setKey(kKey);
    // The job deletes itself once it has told its end.
    QObject::connect(job, &QKeychain::Job::finished,
                     [answer = std::move(answer)](QKeychain::Job* finished) {
                         // Stays empty for a write, where the cast below gives null.
                         QByteArray secret;
                         if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                             secret = read->binaryData();
                         answer(StatusOf(finished->error()), secret);
                     });
    job->start();
}

} // namespace vel::credentials::detail
