// The activity file, read by ActivityLogStore::readAll (rows of the feed).
// Rows that read are written back by the store with one more, and must read
// back as the same rows.
#include <QDir>
#include <QFile>

#include "core/storage/activity_log_store.h"
#include "fuzz_support.h"
#include "store_calls.h"

using namespace vireo;

namespace {

QString directory;

JobActivityEntry marker() {
    JobActivityEntry entry;
    entry.jobId = QStringLiteral("fuzz-marker");
    entry.printerName = QStringLiteral("Caja");
    entry.occurredAt = DateTime::parse(QStringLiteral("2026-01-01T10:00:00.000"));
    return entry;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    directory = fuzz::scratchDirectory() + QStringLiteral("/activity");
    fuzz::check(QDir().mkpath(directory), "the activity directory can be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A damaged file is set aside beside it: each run starts from an empty folder.
    QDir folder(directory);
    for (const QString& name : folder.entryList(QDir::Files)) folder.remove(name);
    const QString path = directory + QStringLiteral("/activity_log.json");
    {
        QFile file(path);
        fuzz::check(file.open(QIODevice::WriteOnly) && file.write(fuzz::bytes(data, size)) == qint64(size),
                    "the activity file can be written");
    }
    ActivityLogStore store(path);
    const QList<JobActivityEntry> entries = fuzz::readNow(store);
    if (entries.isEmpty()) return 0;
    fuzz::appendNow(store, marker());
    const QList<JobActivityEntry> reread = fuzz::readNow(store);
    QList<JobActivityEntry> expected = entries.mid(0, ActivityLogStore::kMaxEntries - 1);
    expected.prepend(marker());
    fuzz::check(reread == expected, "the rows read back as written");
    return 0;
}
