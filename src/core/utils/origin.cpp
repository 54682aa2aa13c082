#include "core/utils/origin.h"

#include <QRegularExpression>
#include <QUrl>

namespace vireo {

QString normalizeOrigin(const QString& text) {
    static const QRegularExpression trailingSlashes(QStringLiteral("/+$"));
    QString trimmed = text.trimmed();
    trimmed.remove(trailingSlashes);
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty()) return trimmed;
    QString host = url.host(QUrl::FullyEncoded);
    if (host.contains(QLatin1Char(':'))) host = QLatin1Char('[') + host + QLatin1Char(']');  // IPv6
    return url.scheme() + QStringLiteral("://") + host;
}

QString hardwareBaseUrl(const QString& text) {
    return normalizeOrigin(text) + QLatin1Char(':') + QString::number(kHardwareApiPort);
}

}  // namespace vireo
