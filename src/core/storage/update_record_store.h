#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

namespace vireo {

// An update this agent started: the installer it handed over to replaces the
// program, and only the next start can tell whether it did.
struct UpdateAttempt {
    QString fromVersion;
    QString toVersion;
    QDateTime startedAt;  // UTC

    bool operator==(const UpdateAttempt&) const = default;
};

// What the next start makes of the record it finds.
struct UpdateOutcome {
    UpdateAttempt attempt;
    QString runningVersion;
    // The running version is the one the update went to (or a later one).
    bool completed = false;

    bool operator==(const UpdateOutcome&) const = default;
};

// `update_started.json` in the agent's data folder, written durably just
// before an installer starts and taken (read and removed) at the next start.
class UpdateRecordStore final {
public:
    // Empty: the per-user application-support directory.
    explicit UpdateRecordStore(QString directory = {});

    // Throws IoError.
    void recordStart(const UpdateAttempt& attempt);
    // The installer did not start after all: nothing to report later.
    // Throws IoError when the record stays.
    void forget();
    // The record of the last run judged against `runningVersion`, and gone
    // from the disk; absent when there is none. A damaged record is removed
    // and read as none. Throws IoError when it cannot be read or removed.
    std::optional<UpdateOutcome> take(const QString& runningVersion);

private:
    QString filePath();

    QString m_directory;
    QString m_path;
};

}  // namespace vireo
