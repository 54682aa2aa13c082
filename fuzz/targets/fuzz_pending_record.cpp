// The pending job record, read from its file by JobQueueStore::read. Text
// that is not JSON is dropped by the store; a record of the wrong shape
// raises SchemaError, which the job runner catches to set the file aside.
// A record that reads is saved again by the store and must read back equal.
#include <QFile>

#include "core/storage/job_queue_store.h"
#include "core/utils/errors.h"
#include "fuzz_support.h"
#include "store_calls.h"

using namespace vireo;

namespace {

JobQueueStore* store = nullptr;

void writeRaw(const QString& path, const QByteArray& text) {
    QFile file(path);
    fuzz::check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text) == text.size(),
                "the record file can be written");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    store = new JobQueueStore(fuzz::scratchDirectory() + QStringLiteral("/queue"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    writeRaw(store->filePath(), fuzz::bytes(data, size));
    std::optional<PendingJobRecord> record;
    try {
        record = fuzz::readNow(*store);
    } catch (const SchemaError&) {
        return 0;
    }
    if (!record) return 0;
    fuzz::saveNow(*store, *record);
    try {
        fuzz::check(fuzz::readNow(*store) == record, "a saved record reads back equal");
    } catch (const SchemaError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzz::fail("a saved record reads back at all");
    }
    return 0;
}
