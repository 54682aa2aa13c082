// The print bridge's per-connection document: chunks as the socket hands
// them (at most 64 KiB each) appended to a DocumentBuffer up to a cap. The
// cap comes from the input's first two bytes (1 to 65,536 bytes): the
// buffer's arithmetic is the same whatever the cap, and a small one is reached
// in microseconds, where the bridge's own 16 MiB took milliseconds of copying
// per input (that value, exactly at the cap and one byte past it, is pinned
// by the bridge's tests). Then a list of records: two bytes of length and one
// of repetitions, then the chunk's bytes (cycled from what follows when the
// input is shorter), so that a few bytes can reach the cap.
#include <QByteArray>

#include <algorithm>
#include <cstring>

#include "core/services/document_buffer.h"
#include "fuzz_support.h"

using namespace vireo;

namespace {

constexpr std::size_t kMaxChunk = 64 * 1024;  // the bridge's read size

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const qsizetype cap = 1 + (qsizetype(data[0]) << 8 | data[1]);
    DocumentBuffer document(cap);
    QByteArray chunk;
    qsizetype expected = 0;
    std::size_t at = 2;
    while (at + 3 <= size) {
        const std::size_t length = std::min<std::size_t>(kMaxChunk, std::size_t(data[at]) | std::size_t(data[at + 1]) << 8);
        const int repeats = 1 + data[at + 2] % 64;
        at += 3;
        const std::size_t available = size - at;
        chunk.resize(qsizetype(length));
        // The bytes that follow, cycled (in blocks: byte by byte, a 64 KiB
        // chunk cost more than everything else of an input).
        char* out = chunk.data();
        if (available == 0) {
            std::memset(out, 'x', length);
        } else {
            for (std::size_t done = 0; done < length;) {
                const std::size_t n = std::min(available, length - done);
                std::memcpy(out + done, data + at, n);
                done += n;
            }
        }
        at += std::min(length, available);
        for (int r = 0; r < repeats; ++r) {
            const bool fits = expected + qsizetype(length) <= cap;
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
    fuzz::check(document.bytes().size() <= cap, "the document never passes the cap");
    return 0;
}
