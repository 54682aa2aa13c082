#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>

#include "core/utils/error_info.h"

class QNetworkAccessManager;
class QNetworkReply;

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
//
// A failure that lasts is logged again and again (every tick), so the same
// error — same type, text and "tag" — is reported at most once per repeat
// window; the repeats held back meanwhile are counted, and the next report of
// that error carries the count as `"extra": {"suppressed_count": N}` (absent
// when nothing was held back). When the collector asks for quiet (HTTP 429
// with Retry-After, or an "X-Sentry-Rate-Limits" limit covering errors),
// nothing at all is sent until it ends; what is dropped meanwhile, and the
// refused report itself, are counted the same way.
//
// The reporter lives on the main thread and sends only from it: a capture
// made on another thread is handed over to it.
class ErrorReporter final : public QObject {
    Q_OBJECT

public:
    // A monotonic clock; tests pass one they move by hand.
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr size_t kMaxBreadcrumbs = 100;
    static constexpr std::chrono::milliseconds kRepeatWindow = std::chrono::minutes(10);
    // How long a 429 without a usable header silences the reporter.
    static constexpr std::chrono::milliseconds kDefaultBackOff = std::chrono::seconds(60);

    // An empty clock means the system's monotonic clock.
    explicit ErrorReporter(const QString& dsn, QString release, std::chrono::milliseconds repeatWindow = kRepeatWindow,
                           Clock clock = {}, QObject* parent = nullptr);
    ~ErrorReporter() override;

    bool isEnabled() const { return m_storeUrl.isValid(); }
    // Resolves the collector address; only errors are sent (no tracing).
    QCoro::Task<void> start();

    void addBreadcrumb(Breadcrumb breadcrumb);
    const std::deque<Breadcrumb>& breadcrumbs() const { return m_breadcrumbs; }

    // Waits until the collector answered (or gave up); never throws. A repeat
    // held back, or a capture while the collector asked for quiet, ends at
    // once. Called on another thread it hands the error over to the main
    // thread and ends at once.
    QCoro::Task<void> captureException(ErrorInfo error, QMap<QString, QString> tags);

Q_SIGNALS:
    // Emitted on the sending thread just before a report is posted.
    void reportPosting();

private:
    using Key = std::tuple<QString, QString, QString>;  // type, text, tag
    struct Repeats {
        std::optional<std::chrono::milliseconds> lastSent;
        int heldBack = 0;
    };

    std::chrono::milliseconds now() const;
    // Decides whether `key` goes out now; when it does, hands back the count
    // of held-back repeats it carries (and clears it), otherwise counts it.
    std::optional<int> admit(const Key& key, std::chrono::milliseconds at);
    void readRateLimits(QNetworkReply& reply, const Key& key, int carried);
    void forgetQuietErrors(std::chrono::milliseconds at);

    QUrl m_storeUrl;
    QByteArray m_authHeader;
    QString m_release;
    std::chrono::milliseconds m_repeatWindow;
    Clock m_clock;
    std::deque<Breadcrumb> m_breadcrumbs;
    std::map<Key, Repeats> m_repeats;
    std::optional<std::chrono::milliseconds> m_quietUntil;
    std::unique_ptr<QNetworkAccessManager> m_network;
};

}  // namespace vireo
