/*
 * Turns the stores' coroutines into plain blocking calls through test::await, so that a fuzz
 * target, an ordinary function, has the result before its next line.
 */
#include "store_calls.h"

#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/storage/job_queue_store.h"
#include "support/await.h"

namespace vireo::fuzz {

std::optional<AgentCredential> readNow(CredentialStore& store) {
    return test::await(store.read());
}

void saveNow(CredentialStore& store, const AgentCredential& credential) {
    test::await(store.save(credential));
}

// A SchemaError from the store has to come out of this call, since the pending record's target
// catches it there.
std::optional<PendingJobRecord> readNow(JobQueueStore& store) {
    return test::await(store.read());
}

void saveNow(JobQueueStore& store, const PendingJobRecord& record) {
    test::await(store.save(record));
}

QList<JobActivityEntry> readNow(ActivityLogStore& store) {
    return test::await(store.readAll());
}

void appendNow(ActivityLogStore& store, const JobActivityEntry& entry) {
    test::await(store.append(entry));
}

}  // namespace vireo::fuzz
