#include "core/utils/origin.h"

#include <QUrl>

namespace vireo {

QString normalizeOrigin(const QString& text) {
    QString trimmed = text.trimmed();
    // Slashes and blanks mixed at the end ("tpv.local /") go together: what
    // comes back is trimmed, and normalising it again changes nothing.
    while (!trimmed.isEmpty() && (trimmed.back() == QLatin1Char('/') || trimmed.back().isSpace())) trimmed.chop(1);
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
