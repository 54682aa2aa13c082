#pragma once

#include <QList>

#include <optional>

#include "core/models/agent_credential.h"
#include "core/models/job_activity.h"
#include "core/models/pending_job_record.h"

namespace vireo {
class ActivityLogStore;
class CredentialStore;
class JobQueueStore;
}  // namespace vireo

// The stores' coroutines, awaited to the end, from a file of their own: the
// coroutines that awaiting makes cannot be built with UBSan's function check
// by clang 14 (see CMakeLists.txt). The stores themselves keep every check.
namespace vireo::fuzz {

std::optional<AgentCredential> readNow(CredentialStore& store);
void saveNow(CredentialStore& store, const AgentCredential& credential);

std::optional<PendingJobRecord> readNow(JobQueueStore& store);
void saveNow(JobQueueStore& store, const PendingJobRecord& record);

QList<JobActivityEntry> readNow(ActivityLogStore& store);
void appendNow(ActivityLogStore& store, const JobActivityEntry& entry);

}  // namespace vireo::fuzz
