/*
 * Reads, writes and deletes secrets through QtKeychain jobs awaited as coroutines. Each operation
 * keeps its job in its own coroutine frame, lets run() start it and wait for its end, and only
 * then looks at the job's error. A missing entry is a normal result for reading and removing; the
 * other errors are thrown as SecureStoreError.
 */
#include "core/platform/keychain_secure_store.h"

#include <QDeadlineTimer>
#include <qt6keychain/keychain.h>

#include "core/utils/waits.h"

namespace vireo {
namespace {

[[noreturn]] void fail(const char* operation, const QKeychain::Job& job) {
    throw SecureStoreError(QStringLiteral("almacén seguro no disponible (%1): %2")
                               .arg(QString::fromLatin1(operation), job.errorString()));
}

template <typename JobType>
QCoro::Task<void> run(JobType& job) {
    // The job is a local of the calling coroutine, so it must not delete itself on finishing.
    job.setAutoDelete(false);
    // Heard from before the start: a job may end within start().
    bool finished = false;
    // Declared after the flag and so destroyed before it: the connection ends while the captured
    // reference is still valid.
    QObject watch;
    QObject::connect(&job, &QKeychain::Job::finished, &watch, [&finished] { finished = true; });
    job.start();
    co_await waitUntil(&job, &QKeychain::Job::finished, [&finished] { return finished; },
                       QDeadlineTimer(QDeadlineTimer::Forever));
}

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    QKeychain::ReadPasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    if (job.error() == QKeychain::EntryNotFound) co_return std::nullopt;
    if (job.error() != QKeychain::NoError) fail("lectura", job);
    co_return job.textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
    QKeychain::WritePasswordJob job(m_service);
    job.setKey(key);
    job.setTextData(value);
    co_await run(job);
    if (job.error() != QKeychain::NoError) fail("escritura", job);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
    QKeychain::DeletePasswordJob job(m_service);
    job.setKey(key);
    co_await run(job);
    // Removing a key that is not there succeeds.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound) fail("borrado", job);
}

}  // namespace vireo
