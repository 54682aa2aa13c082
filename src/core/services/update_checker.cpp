#include "core/services/update_checker.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRegularExpression>

#include <cmath>

#include "core/utils/errors.h"

namespace vireo {

UpdateInfo UpdateInfo::fromManifest(const Json& manifest) {
    if (!manifest.is_object()) throw SchemaError(QStringLiteral("el manifiesto no es un objeto JSON"));
    UpdateInfo info;
    info.version = json::requireString(manifest, "version");
    json::optionalString(manifest, "platform");
    info.url = json::requireString(manifest, "url");
    info.sha256 = json::optionalString(manifest, "sha256").value_or(QString()).toLower();
    if (const auto it = manifest.find("size"); it != manifest.end() && !it->is_null()) {
        if (!it->is_number()) throw SchemaError(QStringLiteral("la clave \"size\" debe ser un número"));
        info.size = static_cast<qint64>(std::trunc(it->get<double>()));
    }
    json::optionalString(manifest, "release_date");  // read leniently, not used
    info.mandatory = json::optionalBool(manifest, "mandatory").value_or(false);
    info.notes = json::optionalString(manifest, "notes").value_or(QString());
    return info;
}

std::array<qint64, 3> parseVersion(const QString& version) {
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    const QStringList pieces = version.section(QLatin1Char('+'), 0, 0).split(QLatin1Char('.'));
    std::array<qint64, 3> parts{0, 0, 0};
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        if (decimal.match(pieces.at(i)).hasMatch()) parts[size_t(i)] = pieces.at(i).toLongLong();
    }
    return parts;
}

bool isNewerVersion(const QString& offered, const QString& running) {
    return parseVersion(offered) > parseVersion(running);
}

bool isSafeVersionForFileName(const QString& version) {
    return !version.contains(QLatin1Char('/')) && !version.contains(QLatin1Char('\\')) &&
           !version.contains(QLatin1Char(':')) && !version.contains(QLatin1String(".."));
}

bool matchesSha256(const QString& filePath, const QString& expected) {
    if (expected.isEmpty()) return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return false;
    return QString::fromLatin1(hash.result().toHex()) == expected.toLower();
}

}  // namespace vireo
