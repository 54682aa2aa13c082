#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <deque>
#include <memory>

#include "core/utils/error_info.h"

class QNetworkAccessManager;

namespace vireo {

struct Breadcrumb {
    QString message;
    QString category;
    QDateTime timestamp;  // UTC
    QString level;        // "info", "warning"
};

// Sends captured errors, with their stack and the latest breadcrumbs, to a
// Sentry-compatible collector. With no DSN it keeps breadcrumbs and sends
// nothing: no data leaves the machine unless an installation sets one.
class ErrorReporter final : public QObject {
    Q_OBJECT

public:
    static constexpr size_t kMaxBreadcrumbs = 100;

    explicit ErrorReporter(const QString& dsn, QString release, QObject* parent = nullptr);
    ~ErrorReporter() override;

    bool isEnabled() const { return m_storeUrl.isValid(); }
    // Resolves the collector address; only errors are sent (no tracing).
    QCoro::Task<void> start();

    void addBreadcrumb(Breadcrumb breadcrumb);
    const std::deque<Breadcrumb>& breadcrumbs() const { return m_breadcrumbs; }

    // Waits until the collector answered (or gave up); never throws.
    QCoro::Task<void> captureException(ErrorInfo error, QMap<QString, QString> tags);

private:
    QUrl m_storeUrl;
    QByteArray m_authHeader;
    QString m_release;
    std::deque<Breadcrumb> m_breadcrumbs;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

}  // namespace vireo
