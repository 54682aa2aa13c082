// The update manifest, read as checkForUpdate reads the body: blank is
// nothing offered, otherwise json::parse then UpdateInfo::fromManifest, then
// the version is compared and checked as a file name.
#include "core/services/update_checker.h"
#include "fuzz_support.h"

using namespace vireo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray body = fuzz::bytes(data, size);
    if (body.trimmed().isEmpty()) return 0;
    UpdateInfo info;
    try {
        info = UpdateInfo::fromManifest(json::parse(body));
    } catch (const SchemaError&) {
        return 0;
    } catch (const FormatError&) {
        return 0;
    }
    (void)isNewerVersion(info.version, QStringLiteral(VIREO_VERSION));
    if (isSafeVersionForFileName(info.version)) {
        const QString name = QStringLiteral("vireo_update_") + info.version + QStringLiteral(".exe");
        fuzz::check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')),
                    "a safe version never leaves the download folder");
    }
    fuzz::check(info.sha256 == info.sha256.toLower(), "the digest is kept in lower case");
    return 0;
}
