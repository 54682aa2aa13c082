/*
 * Keeps the activity feed as one JSON list that is read and rewritten whole. append() builds on
 * readAll(), so a damaged file is dealt with there and the new row starts a fresh list.
 */
#include "core/storage/activity_log_store.h"

#include "core/services/app_logger.h"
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
    std::optional<ErrorInfo> damage;
    try {
        const Json list = json::parse(*text);
        if (!list.is_array()) throw SchemaError(QStringLiteral("activity_log.json no es una lista"));
        // A faulty third row leaves the first two in entries, which is why the list is cleared
        // again before it is returned.
        for (const Json& item : list) entries.append(JobActivityEntry::fromJson(item));
    } catch (const FormatError&) {
        entries.clear();
    } catch (const SchemaError&) {
        // Only kept here: C++ allows no co_await inside a handler, so the file is moved and the
        // fault logged after it.
        damage = ErrorInfo::from(std::current_exception());
    }
    if (!damage) co_return entries;
    // A list of the wrong shape would fail every later row as well: the
    // operator loses the old rows, not the new ones.
    entries.clear();
    const QString aside = setAsideDamaged(filePath());
    if (m_logger != nullptr) {
        // Built before the await: GCC 12 mishandles temporaries of a
        // conditional expression inside a co_await.
        const QString where = aside.isEmpty() ? QStringLiteral("borrado") : QStringLiteral("apartado en ") + aside;
        const QString message = QStringLiteral("activity_log.json dañado; %1, la lista empieza vacía").arg(where);
        co_await m_logger->error(QStringLiteral("ActivityLogStore"), message, *damage);
    }
    co_return entries;
}

QCoro::Task<void> ActivityLogStore::append(JobActivityEntry entry) {
    QList<JobActivityEntry> entries = co_await readAll();
    entries.prepend(std::move(entry));
    Json list = Json::array();
    // With 200 rows stored the new one makes 201, and index 200, the oldest, is left out.
    for (int i = 0; i < entries.size() && i < kMaxEntries; ++i) list.push_back(entries.at(i).toJson());
    writeFileAtomically(filePath(), json::dump(list));
}

}  // namespace vireo
