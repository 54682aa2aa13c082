#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <array>
#include <chrono>
#include <functional>
#include <optional>

#include "core/network/reply_timeouts.h"
#include "core/platform/installer_launcher.h"
#include "core/utils/errors.h"
#include "core/utils/json.h"

class QNetworkRequest;

namespace vireo {

// A newer version offered by the update server's manifest.
struct UpdateInfo {
    QString version;
    QString url;
    QString sha256;  // lower case; empty when the manifest has none
    qint64 size = 0;
    bool mandatory = false;
    QString notes;

    // SchemaError for a missing or wrongly typed key.
    static UpdateInfo fromManifest(const Json& manifest);

    bool operator==(const UpdateInfo&) const = default;
};

// Major, minor, patch: build metadata ("+…") dropped, missing or non-decimal
// pieces read as 0, anything past the third piece ignored.
std::array<qint64, 3> parseVersion(const QString& version);
bool isNewerVersion(const QString& offered, const QString& running);
// The version only names the downloaded file when it cannot leave the
// temporary directory: no slash, backslash, colon or "..".
bool isSafeVersionForFileName(const QString& version);
// SHA-256 of the file, compared in lower case; an empty digest never matches.
bool matchesSha256(const QString& filePath, const QString& expected);
// A computed SHA-256 against the manifest's hexadecimal digest, by the same rule.
bool sha256Matches(const QByteArray& digest, const QString& expected);

// Removes what earlier downloads left in `temporaryDirectory`: the folders
// "vireo_update-*" each download makes. A link of that name is removed,
// never followed; a folder still in use (its installer running) or not ours
// to remove stays for a later time. Gives the paths that stayed.
QStringList removeOldInstallers(const QString& temporaryDirectory);

// The update server could not be used: refused settings, network, HTTP status,
// disk. The text says which, without the credentials.
class UpdateError final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("UpdateError"); }
};

// The downloaded installer does not have the manifest's digest (or the
// manifest gave none).
class UpdateVerificationException final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("UpdateVerificationException"); }
};

// The installer was not started because the operator declined the
// administrator rights it asked for; trying again may work.
class UpdateInstallBlocked final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("UpdateInstallBlocked"); }
};

// No installer is larger than this when the manifest gives no size.
inline constexpr qint64 kMaxInstallerBytes = qint64(1) << 30;

// Where updates come from. Both the origin and every download must be https;
// the credentials go only to the origin's own scheme, host and port.
struct UpdateServer {
    QString origin;
    QString user;
    QString password;
    QString caFile = {};  // extra trusted certificate (PEM), empty for the system's alone

    bool hasCredentials() const { return !user.isEmpty(); }
};

// Fetches the version manifest and installs what it offers. Holds no state
// between calls: every request uses a fresh network client.
class UpdateChecker {
public:
    struct Options {
        QString temporaryDirectory;  // empty: the user's temporary directory
        std::chrono::milliseconds manifestTimeout{8000};  // connect and receive, each
        std::chrono::milliseconds manifestDeadline{60000};  // the whole manifest request
        qint64 maxManifestBytes = kMaxAnswerBytes;
        // The download has no overall limit (installers are large and lines
        // slow) but gives up when no byte has come for this long.
        std::chrono::milliseconds downloadStall{60000};
        // The most a download may bring when the manifest gives no size (with
        // a size, the download may not pass it).
        qint64 maxDownloadBytes = kMaxInstallerBytes;
        // Starts the verified installer; empty: the operating system's way.
        std::function<InstallerStart(const std::filesystem::path&)> startInstaller;
        // Ends the application once the installer runs; empty: the event loop
        // quits with this code.
        std::function<void(int)> exitApplication;
    };

    // Awaited after the download is verified and before the installer starts.
    using BeforeStart = std::function<QCoro::Task<void>()>;

    UpdateChecker(UpdateServer server, QString runningVersion, Options options);
    virtual ~UpdateChecker() = default;

    // Absent when nothing is configured or nothing newer is offered; throws
    // UpdateError, FormatError or SchemaError otherwise.
    virtual QCoro::Task<std::optional<UpdateInfo>> checkForUpdate() const;
    // Removes the installers of earlier updates, then downloads the installer
    // as vireo_update_<version>.exe into a folder of its own in the temporary
    // directory (only the user may enter it), verifies it while holding it
    // open against changes (see HeldInstaller), awaits `beforeStart`, starts
    // it from there and ends the application.
    // Throws UpdateVerificationException on a digest mismatch,
    // UpdateInstallBlocked when the operator declines the installer's
    // elevation, UpdateError or SchemaError for anything else; after any
    // failure the folder and the file are gone.
    virtual QCoro::Task<void> downloadAndInstall(UpdateInfo info, std::function<void(double)> onProgress,
                                                 BeforeStart beforeStart = {}) const;
    // Fraction to report for one progress signal, absent when none can be told.
    static std::optional<double> progressFraction(qint64 received, qint64 total, qint64 manifestSize);

private:
    QByteArray authorizationFor(const QUrl& url) const;
    void trustConfiguredCa(QNetworkRequest& request) const;

    UpdateServer m_server;
    QString m_runningVersion;
    Options m_options;
};

}  // namespace vireo
