#include "core/services/error_reporter.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSysInfo>
#include <QThread>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/utils/json.h"
#include "core/utils/unhandled.h"

namespace vireo {
namespace {

using std::chrono::milliseconds;

// A collector asking for longer than this is held to it, so a garbled figure
// cannot silence the reporter for good.
constexpr milliseconds kLongestQuiet = std::chrono::hours(24);
// The repeat counts are tidied only once they grow past this many errors.
constexpr size_t kTidyAbove = 256;

std::string isoUtc(const QDateTime& moment) {
    return moment.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

std::optional<milliseconds> secondsFrom(const QByteArray& text) {
    bool ok = false;
    const double seconds = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(seconds) || seconds < 0) return std::nullopt;
    const double ms = std::min(std::ceil(seconds * 1000.0), static_cast<double>(kLongestQuiet.count()));
    return milliseconds(static_cast<milliseconds::rep>(ms));
}

// "X-Sentry-Rate-Limits: <seconds>:<categories>:<scope>..., ...": the longest
// limit that covers errors (no categories means all of them). Parts that do
// not parse are skipped.
std::optional<milliseconds> errorRateLimit(const QByteArray& header) {
    std::optional<milliseconds> longest;
    for (const QByteArray& part : header.split(',')) {
        const QList<QByteArray> fields = part.split(':');
        if (fields.size() < 2) continue;
        const std::optional<milliseconds> limit = secondsFrom(fields[0]);
        if (!limit) continue;
        const QByteArray categories = fields[1].trimmed();
        bool coversErrors = categories.isEmpty();
        for (const QByteArray& category : categories.split(';')) {
            coversErrors = coversErrors || category.trimmed() == "error";
        }
        if (coversErrors && (!longest || *limit > *longest)) longest = limit;
    }
    return longest;
}

}  // namespace

ErrorReporter::ErrorReporter(const QString& dsn, QString release, milliseconds repeatWindow, Clock clock,
                             QObject* parent)
    : QObject(parent), m_release(std::move(release)), m_repeatWindow(repeatWindow), m_clock(std::move(clock)) {
    // DSN: scheme://KEY@host[:port][/path]/PROJECT
    const QUrl url(dsn.trimmed(), QUrl::StrictMode);
    const QString path = url.path();
    const qsizetype cut = path.lastIndexOf(QLatin1Char('/'));
    const QString project = cut >= 0 ? path.mid(cut + 1) : QString();
    if (url.isValid() && !url.userName().isEmpty() && !url.host().isEmpty() && !project.isEmpty() &&
        (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http"))) {
        QUrl store;
        store.setScheme(url.scheme());
        store.setHost(url.host());
        store.setPort(url.port());
        store.setPath(path.left(cut) + QStringLiteral("/api/") + project + QStringLiteral("/store/"));
        m_storeUrl = store;
        m_authHeader = "Sentry sentry_version=7, sentry_client=vireo-agent/" + m_release.toUtf8() +
                       ", sentry_key=" + url.userName().toUtf8();
    }
}

ErrorReporter::~ErrorReporter() = default;

QCoro::Task<void> ErrorReporter::start() {
    if (isEnabled() && !m_network) m_network = std::make_unique<QNetworkAccessManager>();
    co_return;
}

void ErrorReporter::addBreadcrumb(Breadcrumb breadcrumb) {
    m_breadcrumbs.push_back(std::move(breadcrumb));
    while (m_breadcrumbs.size() > kMaxBreadcrumbs) m_breadcrumbs.pop_front();
}

milliseconds ErrorReporter::now() const {
    if (m_clock) return m_clock();
    return std::chrono::duration_cast<milliseconds>(std::chrono::steady_clock::now().time_since_epoch());
}

std::optional<int> ErrorReporter::admit(const Key& key, milliseconds at) {
    if (m_repeats.size() > kTidyAbove) forgetQuietErrors(at);
    Repeats& repeats = m_repeats[key];
    const bool quiet = m_quietUntil && at < *m_quietUntil;
    const bool repeated = repeats.lastSent && at - *repeats.lastSent < m_repeatWindow;
    if (quiet || repeated) {
        ++repeats.heldBack;
        return std::nullopt;
    }
    repeats.lastSent = at;
    return std::exchange(repeats.heldBack, 0);
}

void ErrorReporter::forgetQuietErrors(milliseconds at) {
    // An error past its window with nothing held back is the same as one never
    // seen; errors with a count wait for their next report to carry it.
    std::erase_if(m_repeats, [&](const auto& entry) {
        const Repeats& repeats = entry.second;
        return repeats.heldBack == 0 && (!repeats.lastSent || at - *repeats.lastSent >= m_repeatWindow);
    });
}

void ErrorReporter::readRateLimits(QNetworkReply& reply, const Key& key, int carried) {
    // The rate-limit header is honoured on any answer; on a 429 without one
    // that covers errors, Retry-After (seconds) or else the default back-off.
    std::optional<milliseconds> quiet = errorRateLimit(reply.rawHeader("X-Sentry-Rate-Limits"));
    if (reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt() == 429) {
        if (!quiet) quiet = secondsFrom(reply.rawHeader("Retry-After"));
        if (!quiet) quiet = kDefaultBackOff;
        // The refused report was not delivered: it counts as held back, and its
        // error goes out again as soon as the quiet ends.
        Repeats& repeats = m_repeats[key];
        repeats.heldBack += carried + 1;
        repeats.lastSent.reset();
    }
    if (!quiet || *quiet <= milliseconds::zero()) return;
    const milliseconds until = now() + *quiet;
    if (!m_quietUntil || until > *m_quietUntil) m_quietUntil = until;
}

QCoro::Task<void> ErrorReporter::captureException(ErrorInfo error, QMap<QString, QString> tags) {
    if (!isEnabled()) co_return;
    if (QThread::currentThread() != thread()) {
        // The network access manager, the breadcrumbs and the repeat counts
        // belong to the main thread: the error goes there to be reported.
        QMetaObject::invokeMethod(
            this,
            [this, error = std::move(error), tags = std::move(tags)]() mutable {
                spawn(captureException(std::move(error), std::move(tags)), QStringLiteral("informe de error"));
            },
            Qt::QueuedConnection);
        co_return;
    }
    if (!m_network) co_return;
    const Key key{error.type, error.text, tags.value(QStringLiteral("tag"))};
    const std::optional<int> carried = admit(key, now());
    if (!carried) co_return;

    Json frames = Json::array();
    const auto symbols = error.stack.symbolize();
    // The collector lists the outermost call first.
    for (size_t i = error.stack.frames.size(); i-- > 0;) {
        frames.push_back({{"function", symbols[i]},
                          {"instruction_addr", QStringLiteral("0x%1")
                                                   .arg(reinterpret_cast<quintptr>(error.stack.frames[i]), 0, 16)
                                                   .toStdString()}});
    }
    Json crumbs = Json::array();
    for (const Breadcrumb& crumb : m_breadcrumbs) {
        crumbs.push_back({{"timestamp", isoUtc(crumb.timestamp)},
                          {"category", crumb.category.toStdString()},
                          {"message", crumb.message.toStdString()},
                          {"level", crumb.level.toStdString()}});
    }
    Json tagObject = Json::object();
    for (auto it = tags.cbegin(); it != tags.cend(); ++it) tagObject[it.key().toStdString()] = it.value().toStdString();

    Json event = {
        {"event_id", QUuid::createUuid().toString(QUuid::Id128).toStdString()},
        {"timestamp", isoUtc(QDateTime::currentDateTimeUtc())},
        {"platform", "native"},
        {"level", "error"},
        {"release", "vireo-agent@" + m_release.toStdString()},
        {"tags", tagObject},
        {"contexts", {{"os", {{"name", QSysInfo::productType().toStdString()},
                              {"version", QSysInfo::productVersion().toStdString()}}}}},
        {"exception", {{"values", Json::array({{{"type", error.type.toStdString()},
                                                {"value", error.text.toStdString()},
                                                {"stacktrace", {{"frames", frames}}}}})}}},
        {"breadcrumbs", {{"values", crumbs}}},
    };
    if (*carried > 0) event["extra"] = {{"suppressed_count", *carried}};

    QNetworkRequest request(m_storeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Sentry-Auth", m_authHeader);
    request.setTransferTimeout(10000);
    Q_EMIT reportPosting();
    QNetworkReply* reply = m_network->post(request, json::dump(event));
    co_await reply;
    readRateLimits(*reply, key, *carried);
    reply->deleteLater();
}

}  // namespace vireo
