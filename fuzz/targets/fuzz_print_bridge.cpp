// The print bridge's per-connection document: chunks as the socket hands
// them (at most 64 KiB each) appended to a DocumentBuffer with the bridge's
// 16 MiB cap. The input is a list of records: two bytes of length and one of
// repetitions, then the chunk's bytes (cycled from what follows when the
// input is shorter), so that a few bytes can reach the cap.
#include <QByteArray>

#include <algorithm>

#include "core/services/document_buffer.h"
#include "core/services/windows_print_bridge.h"
#include "fuzz_support.h"

using namespace vireo;

namespace {

constexpr std::size_t kMaxChunk = 64 * 1024;  // the bridge's read size

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    DocumentBuffer document(WindowsPrintBridge::kMaxDocumentBytes);
    QByteArray chunk;
    qsizetype expected = 0;
    std::size_t at = 0;
    while (at + 3 <= size) {
        const std::size_t length = std::min<std::size_t>(kMaxChunk, std::size_t(data[at]) | std::size_t(data[at + 1]) << 8);
        const int repeats = 1 + data[at + 2] % 64;
        at += 3;
        const std::size_t available = size - at;
        chunk.resize(qsizetype(length));
        for (std::size_t i = 0; i < length; ++i) chunk[qsizetype(i)] = available > 0 ? char(data[at + i % available]) : 'x';
        at += std::min(length, available);
        for (int r = 0; r < repeats; ++r) {
            const bool fits = expected + qsizetype(length) <= WindowsPrintBridge::kMaxDocumentBytes;
            const bool kept = document.append(chunk.constData(), length);
            fuzz::check(kept == fits, "a chunk is kept exactly when it fits under the cap");
            // The bridge closes the connection at the first refused chunk.
            if (!kept) {
                fuzz::check(document.bytes().size() == expected, "a refused chunk leaves the document as it was");
                return 0;
            }
            expected += qsizetype(length);
            fuzz::check(document.bytes().size() == expected, "the document holds every chunk kept");
            fuzz::check(document.bytes().endsWith(chunk), "the last chunk ends the document");
        }
    }
    fuzz::check(document.bytes().size() <= WindowsPrintBridge::kMaxDocumentBytes, "the document never passes the cap");
    return 0;
}
