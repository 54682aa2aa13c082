// Version comparison: two versions separated by the first NUL byte, parsed
// by parseVersion and compared as the update check compares them. The order
// must be a strict order.
#include <QList>

#include "core/services/update_checker.h"
#include "fuzz_support.h"

using namespace vireo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QList<QByteArray> parts = fuzz::bytes(data, size).split('\0');
    const QString a = QString::fromUtf8(parts.value(0));
    const QString b = QString::fromUtf8(parts.value(1));
    for (const qint64 piece : parseVersion(a)) fuzz::check(piece >= 0, "no version piece is negative");
    fuzz::check(!isNewerVersion(a, a), "no version is newer than itself");
    fuzz::check(!(isNewerVersion(a, b) && isNewerVersion(b, a)), "newer is one way only");
    const QString built = QString::number(parseVersion(a)[0]) + QLatin1Char('.') +
                          QString::number(parseVersion(a)[1]) + QLatin1Char('.') +
                          QString::number(parseVersion(a)[2]);
    fuzz::check(parseVersion(built) == parseVersion(a), "a parsed version written out parses the same");
    return 0;
}
