#include "core/services/update_checker.h"

#include <QCoreApplication>
#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QUrl>

#include <cmath>
#include <memory>

#include "core/network/reply_timeouts.h"
#include "core/platform/installer_launcher.h"
#include "core/utils/delete_later.h"

namespace vireo {

// Without a version or url there is no result. A missing sha256 is accepted here and becomes an
// empty text, which sha256Matches never accepts, so such an update can be offered but its
// installer is not started.
UpdateInfo UpdateInfo::fromManifest(const Json& manifest) {
    if (!manifest.is_object()) throw SchemaError(QStringLiteral("el manifiesto no es un objeto JSON"));
    UpdateInfo info;
    info.version = json::requireString(manifest, "version");
    json::optionalString(manifest, "platform");
    info.url = json::requireString(manifest, "url");
    info.sha256 = json::optionalString(manifest, "sha256").value_or(QString()).toLower();
    if (const auto it = manifest.find("size"); it != manifest.end() && !it->is_null()) {
        if (!it->is_number()) throw SchemaError(QStringLiteral("la clave \"size\" debe ser un número"));
        // A size no file can have (past what a 64-bit count holds) is a broken
        // manifest: converting it would be undefined, and no download limit.
        const double size = it->get<double>();
        // Written as a negated "less than" so that NaN, for which every comparison is false, is
        // refused too. The bound is 2^63, one past the largest qint64.
        if (!(std::abs(size) < 9223372036854775808.0)) {
            throw SchemaError(QStringLiteral("la clave \"size\" no es un tamaño posible"));
        }
        // A fraction is cut off, so 1048576.9 becomes 1048576. Zero and negative sizes pass, and
        // downloadAndInstall treats them as no size given.
        info.size = static_cast<qint64>(std::trunc(size));
    }
    json::optionalString(manifest, "release_date");  // read leniently, not used
    info.mandatory = json::optionalBool(manifest, "mandatory").value_or(false);
    info.notes = json::optionalString(manifest, "notes").value_or(QString());
    return info;
}

// Takes the first three dotted pieces before any "+"; a piece that is missing or not purely digits
// counts as 0. So "1.4.2+7" gives {1, 4, 2}, "2.1" gives {2, 1, 0} and "1.4-beta.3" gives {1, 0,
// 3}.
std::array<qint64, 3> parseVersion(const QString& version) {
    static const QRegularExpression decimal(QStringLiteral("^[0-9]+$"));
    const QStringList pieces = version.section(QLatin1Char('+'), 0, 0).split(QLatin1Char('.'));
    std::array<qint64, 3> parts{0, 0, 0};
    for (int i = 0; i < 3 && i < pieces.size(); ++i) {
        if (decimal.match(pieces.at(i)).hasMatch()) parts[size_t(i)] = pieces.at(i).toLongLong();
    }
    return parts;
}

// Arrays compare number by number from the left, so 1.10.0 is newer than 1.9.9, which a text
// comparison would get wrong. An equal version is not newer, so the running one is never offered
// again.
bool isNewerVersion(const QString& offered, const QString& running) {
    return parseVersion(offered) > parseVersion(running);
}

// The version becomes part of the installer's file name, so whatever could lead out of the
// download folder is refused: separators of either kind, a colon and a double dot. "2.1.0" passes,
// "../2.1" does not.
bool isSafeVersionForFileName(const QString& version) {
    return !version.contains(QLatin1Char('/')) && !version.contains(QLatin1Char('\\')) &&
           !version.contains(QLatin1Char(':')) && !version.contains(QLatin1String(".."));
}

// False covers a file that can't be opened or read as well as a wrong digest. The file is hashed
// through the device, without loading it whole.
bool matchesSha256(const QString& filePath, const QString& expected) {
    if (expected.isEmpty()) return false;
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) return false;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file)) return false;
    return sha256Matches(hash.result(), expected);
}

// toHex() writes lower case, so the expected text is lowered to match. An empty expectation equals
// nothing: a missing digest counts as a mismatch, not as permission to skip the check.
bool sha256Matches(const QByteArray& digest, const QString& expected) {
    if (expected.isEmpty()) return false;
    return QString::fromLatin1(digest.toHex()) == expected.toLower();
}

QStringList removeOldInstallers(const QString& temporaryDirectory) {
    QStringList stayed;
    const QDir folder(temporaryDirectory);
    const QFileInfoList entries =
        folder.entryInfoList({QStringLiteral("vireo_update-*")},
                             QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        const QString path = entry.absoluteFilePath();
        const bool removed = entry.isDir() && !entry.isSymLink() ? QDir(path).removeRecursively()
                                                                  : QFile::remove(path);
        if (!removed) stayed << path;
    }
    return stayed;
}

namespace {

const QString kManifestPath = QStringLiteral("/actualizaciones/windows/version.json");

bool isHttps(const QUrl& url) {
    return url.isValid() && url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

bool sameOrigin(const QUrl& a, const QUrl& b) {
    return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
           a.host().compare(b.host(), Qt::CaseInsensitive) == 0 && a.port(443) == b.port(443);
}

// What went wrong with a finished reply, or an empty text when it succeeded.
QString failureOf(QNetworkReply& reply, bool timedOut) {
    // An aborted reply ends as OperationCanceledError and is reported as a time-out here. Callers
    // that abort for a reason of their own must therefore look at that reason before calling this.
    if (timedOut || reply.error() == QNetworkReply::TimeoutError || reply.error() == QNetworkReply::OperationCanceledError) {
        return QStringLiteral("tiempo agotado con el servidor de actualizaciones (%1)").arg(reply.url().host());
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Asked before the general error, because Qt also sets an error for statuses such as 404 and
    // the number says more than its text.
    if (status.isValid() && (status.toInt() < 200 || status.toInt() > 299)) {
        return QStringLiteral("el servidor de actualizaciones respondió HTTP %1 (%2)")
            .arg(status.toInt())
            .arg(reply.url().host());
    }
    if (reply.error() != QNetworkReply::NoError) {
        return QStringLiteral("no se pudo contactar con el servidor de actualizaciones: %1").arg(reply.errorString());
    }
    if (!status.isValid()) return QStringLiteral("el servidor de actualizaciones no respondió por HTTP");
    return {};
}

}  // namespace

// Fills the options left empty, so the methods can use the folder and both callbacks without
// testing them.
UpdateChecker::UpdateChecker(UpdateServer server, QString runningVersion, Options options)
    : m_server(std::move(server)), m_runningVersion(std::move(runningVersion)), m_options(std::move(options)) {
    if (m_options.temporaryDirectory.isEmpty()) m_options.temporaryDirectory = QDir::tempPath();
    if (!m_options.exitApplication) m_options.exitApplication = [](int code) { QCoreApplication::exit(code); };
    if (!m_options.startInstaller) m_options.startInstaller = &vireo::startInstaller;
}

// Empty for any address outside the configured origin, so an installer hosted elsewhere is fetched
// without the credentials. For user "a" and password "b" the value is "Basic YTpi".
QByteArray UpdateChecker::authorizationFor(const QUrl& url) const {
    if (!m_server.hasCredentials() || !sameOrigin(url, QUrl(m_server.origin))) return {};
    return "Basic " + (m_server.user + QLatin1Char(':') + m_server.password).toUtf8().toBase64();
}

// Must run before the request is sent. A configured file that yields no certificate is an error
// rather than a silent return to the system's list alone.
void UpdateChecker::trustConfiguredCa(QNetworkRequest& request) const {
    if (m_server.caFile.isEmpty()) return;
    const QList<QSslCertificate> certificates = QSslCertificate::fromPath(m_server.caFile, QSsl::Pem);
    if (certificates.isEmpty()) {
        throw UpdateError(QStringLiteral("no se pudo leer el certificado de confianza %1").arg(m_server.caFile));
    }
    // Added to the system's, never in place of them; every other check stays.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.addCaCertificates(certificates);
    request.setSslConfiguration(configuration);
}

// The transfer's own total wins; the manifest's size stands in when that is unknown. With 25
// received, total -1 and a manifest size of 100 the result is 0.25. Nothing is clamped, and
// without either length there is no fraction.
std::optional<double> UpdateChecker::progressFraction(qint64 received, qint64 total, qint64 manifestSize) {
    const qint64 divisor = total >= 1 ? total : manifestSize;
    if (divisor <= 0) return std::nullopt;
    return double(received) / double(divisor);
}

QCoro::Task<std::optional<UpdateInfo>> UpdateChecker::checkForUpdate() const {
    // Missing credentials mean "no update", not an error, and are tested before the origin is
    // judged.
    if (!m_server.hasCredentials()) co_return std::nullopt;
    QString origin = m_server.origin;
    while (origin.endsWith(QLatin1Char('/'))) origin.chop(1);
    const QUrl url(origin + kManifestPath);
    if (origin.isEmpty()) throw UpdateError(QStringLiteral("no hay servidor de actualizaciones configurado"));
    // Has to precede the request, which carries the credentials in a header.
    if (!isHttps(QUrl(origin))) {
        throw UpdateError(QStringLiteral("el origen de actualizaciones no es https, no se consulta: \"%1\"")
                              .arg(QUrl(origin).toDisplayString(QUrl::RemoveUserInfo)));
    }

    // The manager owns its replies; it goes after the reply, never inside
    // one of the reply's own signals (the coroutine resumes from those).
    const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
    network->setTransferTimeout(0);  // our allowances below
    QNetworkRequest request(url);
    request.setRawHeader("Accept", "application/json");
    trustConfiguredCa(request);
    request.setRawHeader("Authorization", authorizationFor(url));
    // The credentials never follow a redirect to another origin.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));
    ReplyTimeouts timeouts(reply.get(), m_options.manifestTimeout, m_options.manifestTimeout,
                           m_options.manifestDeadline);
    CappedBody capped(reply.get(), m_options.maxManifestBytes);
    co_await reply.get();
    timeouts.stop();

    const QByteArray& body = capped.take();
    // Tested before failureOf, so that a body over the limit is reported as such and not as
    // whatever state the reply ended in.
    if (capped.overflowed()) {
        throw UpdateError(QStringLiteral("el manifiesto de actualización supera %1 bytes").arg(m_options.maxManifestBytes));
    }
    const QString failure = failureOf(*reply, timeouts.fired());
    if (!failure.isEmpty()) throw UpdateError(failure);
    // An empty answer with a success status means nothing is on offer; parsing it would fail
    // instead.
    if (body.trimmed().isEmpty()) co_return std::nullopt;
    const Json manifest = json::parse(body);
    UpdateInfo info = UpdateInfo::fromManifest(manifest);
    if (!isNewerVersion(info.version, m_runningVersion)) co_return std::nullopt;
    co_return info;
}

QCoro::Task<void> UpdateChecker::downloadAndInstall(UpdateInfo info, std::function<void(double)> onProgress,
                                                     BeforeStart beforeStart) const {
    if (!isSafeVersionForFileName(info.version)) {
        throw SchemaError(QStringLiteral("la versión del manifiesto no sirve como nombre de archivo: \"%1\"")
                              .arg(info.version));
    }
    const QUrl url(info.url);
    if (!isHttps(url)) {
        throw UpdateError(QStringLiteral("la dirección de descarga no es https, no se descarga: \"%1\"")
                              .arg(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    }
    const qint64 limit = info.size > 0 ? info.size : m_options.maxDownloadBytes;
    // An installer that ran (or a download that was cut off by a crash) is
    // not needed again; one still running stays.
    removeOldInstallers(m_options.temporaryDirectory);

    // A folder made for this download alone, under a name nobody could have
    // prepared: no one else can put, swap or link a file where the installer
    // is written and started from. A failed or broken-off download takes it
    // with it; a started installer keeps it.
    QTemporaryDir folder(QDir(m_options.temporaryDirectory).filePath(QStringLiteral("vireo_update-XXXXXX")));
    if (!folder.isValid()) {
        throw UpdateError(QStringLiteral("no se pudo crear una carpeta temporal en %1: %2")
                              .arg(QDir::toNativeSeparators(m_options.temporaryDirectory), folder.errorString()));
    }
    QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString fileName = QStringLiteral("vireo_update_") + info.version + QStringLiteral(".exe");
    const QString destination = QDir::toNativeSeparators(folder.filePath(fileName));

    // Declared after the folder, so closed before the folder is removed.
    QFile file(destination);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        throw UpdateError(QStringLiteral("no se pudo crear %1: %2").arg(destination, file.errorString()));
    }
    qint64 written = 0;

    const std::unique_ptr<QNetworkAccessManager, DeleteLater> network(new QNetworkAccessManager);
    network->setTransferTimeout(0);
    QNetworkRequest request(url);
    // Received bytes are then the file's bytes, comparable with its length.
    request.setRawHeader("Accept-Encoding", "identity");
    trustConfiguredCa(request);
    const QByteArray authorization = authorizationFor(url);
    if (!authorization.isEmpty()) {
        request.setRawHeader("Authorization", authorization);
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    } else {
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    }
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->get(request));
    QNetworkReply* raw = reply.get();
    ReplyTimeouts stall(raw, m_options.downloadStall, m_options.downloadStall);
    // Why the download was broken off by us, if it was. Set before abort():
    // the coroutine may resume inside that call, so nothing is touched after.
    QString refusal;
    const QString tooLarge = QStringLiteral("la descarga de v%1 supera %2 bytes%3, se descarta")
                                 .arg(info.version)
                                 .arg(limit)
                                 .arg(info.size > 0 ? QStringLiteral(" (el tamaño del manifiesto)") : QString());
    const auto isSuccess = [raw] {
        const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        return !status.isValid() || (status.toInt() >= 200 && status.toInt() <= 299);
    };
    const auto write = [&](const QByteArray& chunk) {
        if (written + chunk.size() > limit) {
            refusal = tooLarge;
            return false;
        }
        if (file.write(chunk) != chunk.size()) {
            refusal = QStringLiteral("no se pudo escribir %1: %2").arg(destination, file.errorString());
            return false;
        }
        written += chunk.size();
        return true;
    };
    // An installer that announces a length past the limit is refused before
    // any of it is read.
    QObject::connect(raw, &QNetworkReply::metaDataChanged, raw, [&] {
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        if (!refusal.isEmpty() || !isSuccess() || !announced.isValid() || announced.toLongLong() <= limit) return;
        refusal = tooLarge;
        raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [&] {
        const QByteArray chunk = raw->readAll();
        if (refusal.isEmpty() && !write(chunk)) raw->abort();
    });
    QObject::connect(raw, &QNetworkReply::downloadProgress, raw, [&](qint64 received, qint64) {
        // A redirect's own body is not the installer's.
        if (!isSuccess()) return;
        // Qt fills in the total once the transfer ends even when the server
        // never said it; only a length the server announced counts.
        const QVariant announced = raw->header(QNetworkRequest::ContentLengthHeader);
        const qint64 length = announced.isValid() ? announced.toLongLong() : -1;
        if (const auto fraction = progressFraction(received, length, info.size); fraction && onProgress) {
            onProgress(*fraction);
        }
    });
    co_await raw;
    stall.stop();
    if (!refusal.isEmpty()) throw UpdateError(refusal);
    const QString failure = failureOf(*raw, stall.fired());
    if (!failure.isEmpty()) throw UpdateError(failure);
    if (!write(raw->readAll())) throw UpdateError(refusal);
    if (!file.flush()) {
        throw UpdateError(QStringLiteral("no se pudo escribir %1: %2").arg(destination, file.errorString()));
    }
    file.close();

    // Verified through the handle that is held until the installer has
    // started: nothing can change the file between its check and its start.
    // Declared after the folder, so closed before the folder is removed.
    const std::filesystem::path installer(destination.toStdU16String());
    const HeldInstaller held(installer);
    if (!held.isOpen()) {
        throw UpdateError(QStringLiteral("no se pudo abrir %1 para verificarlo: %2")
                              .arg(destination, QString::fromStdString(held.failure())));
    }
    QFile reader;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!reader.open(held.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle) || !hash.addData(&reader)) {
        throw UpdateError(QStringLiteral("no se pudo leer %1: %2").arg(destination, reader.errorString()));
    }
    reader.close();
    if (!sha256Matches(hash.result(), info.sha256)) {
        throw UpdateVerificationException(
            QStringLiteral("el instalador descargado no coincide con el sha256 del manifiesto (v%1)").arg(info.version));
    }
    if (beforeStart) co_await beforeStart();
    const InstallerStart started = m_options.startInstaller(installer);
    switch (started.outcome) {
        case InstallerStartOutcome::started: break;
        case InstallerStartOutcome::declined:
            throw UpdateInstallBlocked(QStringLiteral("no se concedieron los permisos que pide el instalador: %1")
                                           .arg(QString::fromStdString(started.failure)));
        case InstallerStartOutcome::failed:
            throw UpdateError(
                QStringLiteral("no se pudo iniciar el instalador: %1").arg(QString::fromStdString(started.failure)));
    }
    folder.setAutoRemove(false);
    m_options.exitApplication(0);
}

}  // namespace vireo
