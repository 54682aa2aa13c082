#include "core/storage/update_record_store.h"

#include "core/services/update_checker.h"
#include "core/utils/errors.h"
#include "core/utils/file_io.h"
#include "core/utils/json.h"
#include "core/utils/paths.h"

namespace vireo {

UpdateRecordStore::UpdateRecordStore(QString directory) : m_directory(std::move(directory)) {}

QString UpdateRecordStore::filePath() {
    if (m_path.isEmpty()) {
        const QString dir = m_directory.isEmpty() ? appSupportDirectory() : m_directory;
        m_path = dir + QStringLiteral("/update_started.json");
    }
    return m_path;
}

void UpdateRecordStore::recordStart(const UpdateAttempt& attempt) {
    const Json document{{"from_version", attempt.fromVersion.toStdString()},
                        {"to_version", attempt.toVersion.toStdString()},
                        {"started_at", attempt.startedAt.toUTC().toString(Qt::ISODate).toStdString()}};
    writeFileAtomically(filePath(), json::dump(document));
}

void UpdateRecordStore::forget() { removeFileIfExists(filePath()); }

std::optional<UpdateOutcome> UpdateRecordStore::take(const QString& runningVersion) {
    const std::optional<QByteArray> text = readFileIfExists(filePath());
    if (!text) return std::nullopt;
    // Gone before it is judged: a record that makes this start fail is not
    // met again by the next one.
    forget();
    try {
        const Json document = json::parse(*text);
        json::expectObject(document, "update record");
        UpdateOutcome outcome;
        outcome.attempt.fromVersion = json::requireString(document, "from_version");
        outcome.attempt.toVersion = json::requireString(document, "to_version");
        outcome.attempt.startedAt = QDateTime::fromString(json::requireString(document, "started_at"), Qt::ISODate);
        outcome.runningVersion = runningVersion;
        outcome.completed = !isNewerVersion(outcome.attempt.toVersion, runningVersion);
        return outcome;
    } catch (const FormatError&) {
        return std::nullopt;
    } catch (const SchemaError&) {
        return std::nullopt;
    }
}

}  // namespace vireo
