#include "core/services/error_reporter.h"

#include <QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSysInfo>
#include <QTimer>
#include <QUuid>

#include "core/utils/json.h"

namespace vireo {
namespace {

std::string isoUtc(const QDateTime& moment) {
    return moment.toUTC().toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace

ErrorReporter::ErrorReporter(const QString& dsn, QString release, QObject* parent)
    : QObject(parent), m_release(std::move(release)) {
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

QCoro::Task<void> ErrorReporter::captureException(ErrorInfo error, QMap<QString, QString> tags) {
    if (!isEnabled() || !m_network) co_return;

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

    const Json event = {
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

    QNetworkRequest request(m_storeUrl);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Sentry-Auth", m_authHeader);
    request.setTransferTimeout(10000);
    QNetworkReply* reply = m_network->post(request, json::dump(event));
    co_await reply;
    reply->deleteLater();
}

}  // namespace vireo
