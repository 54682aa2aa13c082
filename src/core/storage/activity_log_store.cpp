#include "core/storage/activity_log_store.h"

#include "core/utils/errors.h"
#include "core/utils/file_io.h"
#include "core/utils/paths.h"

namespace vireo {

ActivityLogStore::ActivityLogStore(QString path) : m_path(std::move(path)) {}

QString ActivityLogStore::filePath() {
    if (m_path.isEmpty()) m_path = appSupportDirectory() + QStringLiteral("/activity_log.json");
    return m_path;
}

QCoro::Task<QList<JobActivityEntry>> ActivityLogStore::readAll() {
    const std::optional<QByteArray> text = readFileIfExists(filePath());
    QList<JobActivityEntry> entries;
    if (!text || text->trimmed().isEmpty()) co_return entries;
    try {
        const Json list = json::parse(*text);
        if (!list.is_array()) throw SchemaError(QStringLiteral("activity_log.json no es una lista"));
        for (const Json& item : list) entries.append(JobActivityEntry::fromJson(item));
    } catch (const FormatError&) {
        entries.clear();
    }
    co_return entries;
}

QCoro::Task<void> ActivityLogStore::append(JobActivityEntry entry) {
    QList<JobActivityEntry> entries = co_await readAll();
    entries.prepend(std::move(entry));
    Json list = Json::array();
    for (int i = 0; i < entries.size() && i < kMaxEntries; ++i) list.push_back(entries.at(i).toJson());
    writeFileAtomically(filePath(), json::dump(list));
}

}  // namespace vireo
