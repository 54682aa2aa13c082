// ISO date-times as the server writes them (claim expiries, stored rows):
// DateTime::parse. A moment that parses is written back with toIsoString,
// which is what the stored files hold, and must parse back equal.
#include "core/utils/date_time.h"
#include "core/utils/errors.h"
#include "fuzz_support.h"

using namespace vireo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    DateTime moment;
    try {
        moment = DateTime::parse(text);
    } catch (const FormatError&) {
        return 0;
    }
    fuzz::check(moment.isValid(), "a parsed moment is valid");
    const QString written = moment.toIsoString();
    try {
        fuzz::check(DateTime::parse(written) == moment, "a written moment parses back equal");
    } catch (const FormatError&) {
        std::fprintf(stderr, "\"%s\" -> \"%s\"\n", text.toUtf8().constData(), written.toUtf8().constData());
        fuzz::fail("a written moment parses back at all");
    }
    (void)moment.toQDateTime();
    return 0;
}
