#pragma once

#include <QString>

namespace vireo {

// A durable step of a job, reported by the job runner once it is behind it,
// for diagnostics and the crash tests.
enum class JobCheckpoint {
    reserved,    // the reserved record is on disk; nothing has reached the printer
    started,     // the started record is on disk; from here on bytes may go out
    written,     // the printer write is over; its result is not reported yet
    retrySaved,  // the result could not be reported and is on disk to be sent again
};

// Every step, in the order a job can pass them.
inline constexpr JobCheckpoint kJobCheckpoints[] = {JobCheckpoint::reserved, JobCheckpoint::started,
                                                     JobCheckpoint::written, JobCheckpoint::retrySaved};

// The step as a word ("reserved", "started", "written", "retry-saved"), for
// command lines and logs.
inline QString jobCheckpointName(JobCheckpoint step) {
    switch (step) {
        case JobCheckpoint::reserved: return QStringLiteral("reserved");
        case JobCheckpoint::started: return QStringLiteral("started");
        case JobCheckpoint::written: return QStringLiteral("written");
        case JobCheckpoint::retrySaved: return QStringLiteral("retry-saved");
    }
    return QStringLiteral("reserved");
}

}  // namespace vireo
