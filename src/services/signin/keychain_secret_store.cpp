/*
 * Implements SecretStore on QtKeychain jobs: each call builds one job for the service name and
 * key, runs it through runJob, then maps its error code to the SecretStore contract. EntryNotFound
 * means no secret for read and success for remove; any other error becomes a SecretStoreError
 * carrying the keychain's message.
 */
#include "services/signin/keychain_secret_store.h"

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace noonstride {

namespace {

// Runs a prepared job and waits for it. The wait is set up before the start because a job may finish
// inside start() when there is no keychain at all.
QCoro::Task<> runJob(QKeychain::Job *job)
{
    // Auto-delete stays off because the calling method owns the job through a unique_ptr and reads
    // error() and textData() after it has finished.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
}

SecretStoreError storeError(const QKeychain::Job &job)
{
    return SecretStoreError(QStringLiteral("The keychain is not available: %1").arg(job.errorString()));
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString serviceName) : m_serviceName(std::move(serviceName)) {}

QCoro::Task<std::optional<QString>> KeychainSecretStore::read(QString key)
{
    std::unique_ptr<QKeychain::ReadPasswordJob> job(new QKeychain::ReadPasswordJob(m_serviceName));
    job->setKey(key);
    co_await runJob(job.get());
    // A missing entry is an ordinary outcome, not a failure.
    if (job->error() == QKeychain::EntryNotFound) {
        co_return std::nullopt;
    }
    if (job->error() != QKeychain::NoError) {
        throw storeError(*job);
    }
    co_return job->textData();
}

QCoro::Task<> KeychainSecretStore::write(QString key, QString secret)
{
    std::unique_ptr<QKeychain::WritePasswordJob> job(new QKeychain::WritePasswordJob(m_serviceName));
    job->setKey(key);
    job->setTextData(secret);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError) {
        throw storeError(*job);
    }
}

QCoro::Task<> KeychainSecretStore::remove(QString key)
{
    std::unique_ptr<QKeychain::DeletePasswordJob> job(new QKeychain::DeletePasswordJob(m_serviceName));
    job->setKey(key);
    co_await runJob(job.get());
    // Removing an absent key succeeds, as SecretStore requires.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        throw storeError(*job);
    }
}

} // namespace noonstride
