/*
 * Runs the update checker against local HTTPS servers, from reading the manifest to starting the
 * downloaded installer, and checks the version, digest and file name helpers on their own. Two
 * servers stay up for the whole run, and each answers from an `UpdateSite` that the tests fill in
 * before they ask. `checker()` builds a fresh `UpdateChecker` from the fixture's current fields,
 * so a test must set its download limit and launcher before calling it. Exit requests are recorded
 * instead of ending the process, and `init()` resets the sites, the records and the shared
 * temporary directory before every test.
 */
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <httplib.h>
#include <sys/stat.h>

#include <map>
#include <thread>

#include "core/services/update_checker.h"
#include "core/utils/errors.h"
#include "core/utils/latch.h"
#include "support/await.h"
#include "support/http_test_server.h"
#include "support/test_certificate.h"

using namespace vireo;

namespace {

// Two loopback hosts on one port: their origins differ only by host, which is what the credentials
// test relies on.
const std::string kHost = "127.0.0.32";
const std::string kOtherHost = "127.0.0.33";
constexpr int kPort = 8443;
// The origins repeat the host and port constants as text, and so do the manifest literals further
// down. A change to one has to be made in all of them.
const QString kOrigin = QStringLiteral("https://127.0.0.32:8443");
const QString kOtherOrigin = QStringLiteral("https://127.0.0.33:8443");
const char* const kManifestPath = "/actualizaciones/windows/version.json";
// The password holds a colon of its own. Basic authentication splits at the first colon, so user
// and password must be joined as they are, with nothing escaped or cut.
const std::string kBasic = "Basic " + QByteArray("tecnico:s3cr3t:x").toBase64().toStdString();

// Gives 64 lowercase hex digits. Tests that want to show that letter case does not matter convert
// the result to upper case themselves.
QString sha256Of(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// What the update server serves: a manifest and files by path. Files are
// sent with their length, or in chunks without it when `chunked` is set.
struct UpdateSite {
    // The fields are read at each request, so a test can change them between two calls without
    // installing the handler again.
    std::string manifest;
    int manifestStatus = 200;
    // Keys are full request paths with the leading slash, such as `/f/setup.exe`.
    std::map<std::string, std::string> files;
    bool chunked = false;
    // Applies only to paths present in `files`; an unknown path answers 404 whatever this holds.
    int fileStatus = 200;

    void serve(test::HttpTestServer& server) {
        // The handler keeps a pointer to this object, so the site must stay at the same address
        // while the server can still answer. Resetting a site by assigning to it keeps that true;
        // moving it elsewhere would not.
        server.setHandler([this](const httplib::Request& req, httplib::Response& res) {
            if (req.path == kManifestPath) {
                res.status = manifestStatus;
                res.set_content(manifest, "application/json");
                return;
            }
            const auto file = files.find(req.path);
            // A known file with a status other than 200 is answered with that status and no body.
            // With `fileStatus` 500, `/f/setup.exe` gives 500 and a path not in the map still
            // gives 404.
            if (file == files.end() || fileStatus != 200) {
                res.status = file == files.end() ? 404 : fileStatus;
                return;
            }
            if (!chunked) {
                res.set_content(file->second, "application/octet-stream");
                return;
            }
            // The provider runs after this handler has returned, so it carries its own copy of the
            // bytes and does not depend on the map entry still being there.
            const std::string bytes = file->second;
            res.set_chunked_content_provider("application/octet-stream",
                                             [bytes](size_t offset, httplib::DataSink& sink) {
                                                 // Each call sends at most 4096 bytes from `offset`.
                                                 // For 10000 bytes the calls send 4096, 4096 and
                                                 // 1808, and the third reaches the end and calls
                                                 // `done()`. Without `done()` the chunked body would
                                                 // have no end.
                                                 const size_t n = std::min<size_t>(4096, bytes.size() - offset);
                                                 sink.write(bytes.data() + offset, n);
                                                 if (offset + n >= bytes.size()) sink.done();
                                                 // Returning false would cancel the transfer, so the
                                                 // client would see a broken download instead of a
                                                 // complete one.
                                                 return true;
                                             });
        });
    }
};

// A stand-in installer: records the arguments it was started with, and its
// own path next to them (in `<record>.self`, written first).
QByteArray installerScript(const QString& recordPath) {
    // The path goes between single quotes, so it must not contain one. The 300000 `#` characters
    // form a shell comment: they change nothing in what runs, but make the body long enough to
    // travel in about 74 chunks of 4096 bytes. Writing `.self` first matters to the reader: once
    // the arguments are there, the path is too.
    return "#!/bin/sh\nprintf '%s' \"$0\" > '" + recordPath.toUtf8() + ".self'\nprintf '%s\\n' \"$@\" > '" +
           recordPath.toUtf8() + "'\n" + QByteArray(300000, '#') + "\n";
}

// The permission bits of a file or folder, -1 when it cannot be read.
int modeOf(const QString& path) {
    // `stat` follows links, so for a link this reports the mode of its target.
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0) return -1;
    // The mask drops the file type and keeps the set-id and sticky bits beside the usual nine.
    // Comparing with 0700 therefore also fails if one of those extra bits is set.
    return int(status.st_mode & 07777);
}

// A file that cannot be opened gives the same empty result as an empty file. That lets callers
// poll for a file that does not exist yet, but it cannot prove that a file exists.
QByteArray contentsOf(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Whatever a download left in `dir`: files, folders, links (dangling ones too).
QStringList entriesOf(const QString& dir) {
    // `Hidden` brings in dot files and `System` brings in dangling links. Without them, comparing
    // the result with an empty list could pass while something was still lying in the directory.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// The text of the failure a task ends with when it is of the named type;
// absent when the task succeeds. A failure of another type escapes and fails
// the test.
template <typename T>
std::optional<QString> failureNamed(const QString& type, QCoro::Task<T> task) {
    // The task's value is dropped, as only the way it ends matters here. The type is compared by
    // its exact name, so a more specific failure such as `UpdateInstallBlocked` does not pass for
    // `UpdateError`.
    try {
        test::await(std::move(task));
    } catch (const VireoError& error) {
        // A bare `throw` passes on the original exception with its own type, so the test report
        // shows what really happened.
        if (error.typeName() != type) throw;
        return error.message();
    }
    return std::nullopt;
}

// The digest the manifest gives for the installer.
enum class Digest { ofTheFile, ofOtherBytes, none };

// Works on the bytes actually served, so `ofTheFile` also matches content that is not a working
// installer. `ofOtherBytes` is a well-formed digest that fails by value and not by shape, and
// `none` gives an empty string.
QString manifestDigest(Digest digest, const QByteArray& file) {
    switch (digest) {
    case Digest::ofTheFile:
        return sha256Of(file);
    case Digest::ofOtherBytes:
        return sha256Of("something else");
    case Digest::none:
        break;
    }
    return {};
}

}  // namespace

// Registers the types so that data tables can hold them in columns and `QFETCH` can read them
// back. This has to stand outside any namespace and before the first use in the class.
Q_DECLARE_METATYPE(Digest)
Q_DECLARE_METATYPE(std::optional<InstallerStartOutcome>)
Q_DECLARE_METATYPE(std::optional<QString>)
Q_DECLARE_METATYPE(std::optional<UpdateInfo>)

class TestUpdateChecker final : public QObject {
    Q_OBJECT

    test::TestCertificate m_certificate{{QString::fromStdString(kHost), QString::fromStdString(kOtherHost)}};
    test::HttpTestServer m_server;
    test::HttpTestServer m_otherServer;
    // Each site belongs to one server for the whole run: `m_site` answers on the update origin,
    // `m_otherSite` on the second host.
    UpdateSite m_site;
    UpdateSite m_otherSite;
    QTemporaryDir m_temp;
    // Exit codes the checker asked for, in order. A successful install leaves exactly one 0 here,
    // and the tests of failed installs expect it to stay empty.
    std::vector<int> m_exits;
    // Copied into the options when `checker()` is called, so changing it later does not affect a
    // checker that already exists.
    qint64 m_maxDownload = kMaxInstallerBytes;
    // Empty: the real launcher starts the stand-in installer.
    std::function<InstallerStart(const std::filesystem::path&)> m_launcher;

    // The running version is fixed at 1.4.2, so an offered version must be above that to count as
    // an update. One timeout serves both the manifest request and a stall during the download,
    // which lets a test shorten both with a single argument. The returned checker must outlive its
    // tasks: a temporary will do when the task is awaited in the same full expression, otherwise
    // it needs a name.
    UpdateChecker checker(UpdateServer server = {kOrigin, QStringLiteral("tecnico"), QStringLiteral("s3cr3t:x")},
                          std::chrono::milliseconds timeout = std::chrono::seconds(8)) {
        UpdateChecker::Options options;
        options.temporaryDirectory = m_temp.path();
        options.manifestTimeout = timeout;
        options.downloadStall = timeout;
        // Captures the fixture, so the code lands in `m_exits` and the test process keeps running.
        options.exitApplication = [this](int code) { m_exits.push_back(code); };
        options.maxDownloadBytes = m_maxDownload;
        options.startInstaller = m_launcher;
        return UpdateChecker(std::move(server), QStringLiteral("1.4.2"), options);
    }

private Q_SLOTS:
    // The certificate names both hosts, so one pair of files serves both servers. It is trusted
    // process-wide before any request is made. The handlers are installed once and survive every
    // reset, because `init()` only assigns new contents to the sites.
    void initTestCase() {
        QVERIFY(m_certificate.ok());
        m_certificate.trustInProcess();
        QVERIFY(m_server.start(kHost, kPort, m_certificate.certFile().toStdString(),
                               m_certificate.keyFile().toStdString()));
        QVERIFY(m_otherServer.start(kOtherHost, kPort, m_certificate.certFile().toStdString(),
                                    m_certificate.keyFile().toStdString()));
        m_site.serve(m_server);
        m_otherSite.serve(m_otherServer);
    }

    // Several tests compare the temporary directory with an empty list, so leftovers from an
    // earlier test must go first, including those of an installer that kept running on its own.
    void init() {
        m_site = UpdateSite{};
        m_otherSite = UpdateSite{};
        m_exits.clear();
        m_maxDownload = kMaxInstallerBytes;
        m_launcher = {};
        for (const QString& name : entriesOf(m_temp.path())) {
            const QString path = m_temp.filePath(name);
            // `isDir()` follows links, so a link to a folder would look like a folder. It is
            // removed as a plain entry instead, which leaves the link's target untouched.
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink()) {
                QDir(path).removeRecursively();
            } else {
                QFile::remove(path);
            }
        }
    }

    // Records the installers it is asked to start, with their bytes at that
    // moment, and answers `outcome`.
    void launchWith(InstallerStartOutcome outcome, std::vector<std::pair<QString, QByteArray>>* started = nullptr) {
        // `started` is kept as a plain pointer, so the vector must live as long as the launcher
        // can be called. `init()` drops the launcher before the next test. The bytes are read
        // during the call because a later download may delete the file.
        m_launcher = [outcome, started](const std::filesystem::path& installer) {
            const QString path = QString::fromStdU16String(installer.u16string());
            if (started) started->emplace_back(path, contentsOf(path));
            // The message accompanies every outcome other than `started`.
            return InstallerStart{outcome, outcome == InstallerStartOutcome::started ? "" : "refused"};
        };
    }

    // Follows one newer version, one equal version and an empty body. 1.4.10 is offered to 1.4.2
    // because 10 is greater than 2 as a number, although it sorts lower as text. The digest `AB`
    // comes back as `ab`.
    void checkAsksTheUpdateServerWithBasicAuthentication() {
        m_site.manifest = R"({"version":"1.4.10","url":"https://127.0.0.32:8443/f.exe","sha256":"AB","size":10,)"
                          R"("mandatory":true,"notes":"Mejoras"})";
        // The server's request list grows across tests, so counts are compared with the number
        // seen just before the call.
        const auto before = m_server.requests().size();
        const auto found = test::await(checker().checkForUpdate());
        QVERIFY(found);
        QCOMPARE(found->version, QStringLiteral("1.4.10"));
        QCOMPARE(found->sha256, QStringLiteral("ab"));
        QVERIFY(found->mandatory);
        const auto seen = m_server.requests();
        QCOMPARE(seen.size(), before + 1);
        QCOMPARE(seen.back().path, std::string(kManifestPath));
        QCOMPARE(seen.back().header("Authorization"), kBasic);

        // Build metadata does not make a version newer: 1.4.2+7 offers nothing to a running 1.4.2.
        m_site.manifest = R"({"version":"1.4.2+7","url":"https://127.0.0.32:8443/f.exe"})";
        QVERIFY(!test::await(checker().checkForUpdate()));
        m_site.manifest = "";
        QVERIFY(!test::await(checker().checkForUpdate()));  // an empty answer offers nothing
    }

    void withoutCredentialsNothingIsAsked() {
        m_site.manifest = R"({"version":"9.0.0","url":"https://127.0.0.32:8443/f.exe"})";
        const auto before = m_server.requests().size();
        // The manifest would offer 9.0.0, so an empty answer together with an unchanged request
        // count shows that the check stops before using the network.
        QVERIFY(!test::await(checker({kOrigin, {}, {}}).checkForUpdate()));
        QCOMPARE(m_server.requests().size(), before);
    }

    // Each row pairs a cause with the failure's type name and a piece of its text. An empty text
    // matches any message, so those rows check the type alone. `asked` tells refusals made before
    // connecting from failures that follow an answer.
    void checkFailures_data() {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("manifest");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("error");  // type of the failure
        QTest::addColumn<QString>("text");   // part of its text
        QTest::addColumn<bool>("asked");     // the update server saw the request
        const QString valid = QStringLiteral("{\"version\":\"9.0.0\",\"url\":\"https://127.0.0.32:8443/f.exe\"}");
        QTest::newRow("plain http origin refused") << "http://127.0.0.32:8443" << valid << 200 << "UpdateError"
                                                   << "no es https" << false;
        QTest::newRow("no origin") << "" << valid << 200 << "UpdateError" << "no hay servidor" << false;
        QTest::newRow("HTTP 401") << kOrigin << valid << 401 << "UpdateError" << "HTTP 401" << true;
        QTest::newRow("not JSON") << kOrigin << "<html>" << 200 << "FormatError" << "" << true;
        QTest::newRow("not an object") << kOrigin << "[1]" << 200 << "SchemaError" << "" << true;
        QTest::newRow("no url") << kOrigin << "{\"version\":\"9.0.0\"}" << 200 << "SchemaError" << "url" << true;
        // The port is one above the update server's. Another test listens on that port too, but on
        // the second host and only while it runs, so nothing answers here.
        QTest::newRow("nothing listening") << "https://127.0.0.32:8444" << valid << 200 << "UpdateError"
                                           << "no se pudo contactar" << false;
    }
    void checkFailures() {
        QFETCH(QString, origin);
        QFETCH(QString, manifest);
        QFETCH(int, status);
        QFETCH(QString, error);
        QFETCH(QString, text);
        QFETCH(bool, asked);
        m_site.manifest = manifest.toStdString();
        m_site.manifestStatus = status;
        const auto before = m_server.requests().size();
        // The checker outlives its task: the task reads it after every await.
        const UpdateChecker updates = checker({origin, QStringLiteral("u"), QStringLiteral("p")});
        const auto failure = failureNamed(error, updates.checkForUpdate());
        QVERIFY(failure);
        QVERIFY2(failure->contains(text), qPrintable(*failure));
        QVERIFY(!failure->contains(QStringLiteral("s3cr3t")));
        // The exact count also catches a hidden retry: a failed answer must cost one request, not
        // two.
        QCOMPARE(m_server.requests().size(), before + (asked ? 1 : 0));
    }

    // This certificate is left out of the process-wide trust, so the same server is first refused
    // and then accepted once `caFile` points at it. The setting belongs to the `UpdateServer`
    // value and is read from there by each new checker.
    void privateCertificateOnlyWhenConfigured() {
        test::TestCertificate privateCert({QStringLiteral("127.0.0.35")});
        QVERIFY(privateCert.ok());
        test::HttpTestServer privateServer;
        QVERIFY(privateServer.start("127.0.0.35", kPort, privateCert.certFile().toStdString(),
                                    privateCert.keyFile().toStdString()));
        UpdateSite site;
        site.manifest = R"({"version":"2.0.0","url":"https://127.0.0.35:8443/f.exe"})";
        site.serve(privateServer);
        UpdateServer server{QStringLiteral("https://127.0.0.35:8443"), QStringLiteral("u"), QStringLiteral("p"), {}};
        const auto refused = failureNamed(QStringLiteral("UpdateError"), checker(server).checkForUpdate());
        QVERIFY(refused);
        QVERIFY2(refused->contains(QStringLiteral("no se pudo contactar")), qPrintable(*refused));

        server.caFile = privateCert.certFile();
        const auto found = test::await(checker(server).checkForUpdate());
        QVERIFY(found);
        QCOMPARE(found->version, QStringLiteral("2.0.0"));

        // A configured certificate file that does not exist ends in an `UpdateError`, not in a
        // different type of failure.
        server.caFile = m_temp.filePath(QStringLiteral("missing.pem"));
        QVERIFY(failureNamed(QStringLiteral("UpdateError"), checker(server).checkForUpdate()));
    }

    // The server answers after 1500 ms and the checker gives up after 300 ms. Finishing in under
    // 1400 ms shows that the timeout ended the wait, since waiting for the answer would take
    // longer. The clock is read while `slow` still exists, so the time to stop the server is not
    // counted.
    void silentServerTimesOut() {
        test::HttpTestServer slow;
        QVERIFY(slow.start(kOtherHost, kPort + 1, m_certificate.certFile().toStdString(),
                           m_certificate.keyFile().toStdString()));
        slow.setHandler([](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            res.set_content("{}", "application/json");
        });
        QElapsedTimer clock;
        clock.start();
        const auto failure = failureNamed(QStringLiteral("UpdateError"), 
            checker({QStringLiteral("https://127.0.0.33:8444"), QStringLiteral("u"), QStringLiteral("p")},
                    std::chrono::milliseconds(300))
                .checkForUpdate());
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("tiempo agotado")), qPrintable(*failure));
        QVERIFY(clock.elapsed() < 1400);
    }

    // Here the server does answer: 1000 bytes arrive at once and then nothing for 1500 ms. This
    // exercises the stall limit in the middle of a body, where a partial download may already
    // exist and has to be cleared away.
    void stalledDownloadGivesUp() {
        test::HttpTestServer slow;
        QVERIFY(slow.start(kOtherHost, kPort + 2, m_certificate.certFile().toStdString(),
                           m_certificate.keyFile().toStdString()));
        slow.setHandler([](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream", [](size_t offset, httplib::DataSink& sink) {
                // The first call has offset 0 and sends the opening bytes. The next has offset
                // 1000, so it takes the sleeping branch.
                if (offset == 0) {
                    sink.write(std::string(1000, 'x').data(), 1000);
                } else {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                    sink.done();
                }
                return true;
            });
        });
        // The size is 0, meaning none given, so the stall is what ends this download and not a
        // size check.
        UpdateInfo info{QStringLiteral("1.5.0"), QStringLiteral("https://127.0.0.33:8445/setup.exe"),
                        sha256Of("x"), 0, false, {}};
        QElapsedTimer clock;
        clock.start();
        const auto failure = failureNamed(QStringLiteral("UpdateError"), 
            checker({kOrigin, QStringLiteral("u"), QStringLiteral("p")}, std::chrono::milliseconds(300))
                .downloadAndInstall(info, {}));
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("tiempo agotado")), qPrintable(*failure));
        QVERIFY(clock.elapsed() < 1400);
        QCOMPARE(entriesOf(m_temp.path()), QStringList());
        QVERIFY(m_exits.empty());
    }

    // Progress needs a total to divide by: the announced length or, failing that, the manifest's
    // size. With neither there is no fraction to report, so the callback must stay silent.
    void installRunsTheVerifiedInstaller_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<bool>("sizeInManifest");
        QTest::addColumn<bool>("progress");  // reported, climbing to 1.0; or never reported
        QTest::newRow("length known") << false << false << true;
        QTest::newRow("no length, size from the manifest") << true << true << true;
        QTest::newRow("no length, no size") << true << false << false;
    }
    void installRunsTheVerifiedInstaller() {
        QFETCH(bool, chunked);
        QFETCH(bool, sizeInManifest);
        QFETCH(bool, progress);
        const QString record = m_temp.filePath(QStringLiteral("arguments.txt"));
        const QByteArray script = installerScript(record);
        m_site.files["/f/setup.exe"] = script.toStdString();
        m_site.chunked = chunked;
        UpdateInfo info;
        info.version = QStringLiteral("1.5.0");
        info.url = kOrigin + QStringLiteral("/f/setup.exe");
        info.sha256 = sha256Of(script).toUpper();  // any letter case matches
        info.size = sizeInManifest ? script.size() : 0;

        std::vector<double> fractions;
        test::await(checker().downloadAndInstall(info, [&](double f) { fractions.push_back(f); }));

        // Checked without waiting: by the time the task ends, the exit has already been requested.
        QCOMPARE(m_exits, std::vector<int>{0});
        const auto recorded = [&] {
            QFile file(record);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        // The installer is a separate process, so its record is polled until it is complete. The
        // script writes one argument per line, which also fixes their order. The `.self` file read
        // next was written before this one.
        QTRY_COMPARE(recorded(), QByteArray("/SILENT\n/NORESTART\n"));
        // It ran from a folder of its own that only the user may enter, and
        // stays there for the installer.
        const QFileInfo installer(QString::fromUtf8(contentsOf(record + QStringLiteral(".self"))));
        QCOMPARE(installer.fileName(), QStringLiteral("vireo_update_1.5.0.exe"));
        // Canonical paths are compared because the temporary directory may itself be reached
        // through a link, which would make equal folders differ as text.
        QCOMPARE(QFileInfo(installer.absolutePath()).dir().canonicalPath(), QDir(m_temp.path()).canonicalPath());
        QVERIFY(installer.absolutePath() != QDir(m_temp.path()).absolutePath());
        QCOMPARE(modeOf(installer.absolutePath()), 0700);
        QCOMPARE(contentsOf(installer.absoluteFilePath()), script);
        QVERIFY(installer.isExecutable());
        QCOMPARE(m_server.requests().back().header("Authorization"), kBasic);
        if (progress) {
            QVERIFY(!fractions.empty());
            QVERIFY(std::is_sorted(fractions.begin(), fractions.end()));
            // The last report must be exactly 1.0, so a caller can treat that value as the end of
            // the download.
            QCOMPARE(fractions.back(), 1.0);
        } else {
            QVERIFY(fractions.empty());
        }
    }

    // Whatever lies at the name the installer used to have in the shared
    // temporary directory (a link to another file here) is neither followed
    // nor reused.
    void installerNeverReusesWhatIsAlreadyThere() {
        // The link carries the exact file name the checker uses for 1.5.0, placed directly in the
        // shared directory. Writing through it would overwrite `victim`, which is why that file's
        // content is checked at the end.
        const QString record = m_temp.filePath(QStringLiteral("arguments.txt"));
        const QByteArray script = installerScript(record);
        m_site.files["/f/setup.exe"] = script.toStdString();
        const QString victim = m_temp.filePath(QStringLiteral("victim"));
        QFile planted(victim);
        QVERIFY(planted.open(QIODevice::WriteOnly));
        planted.write("not an installer");
        planted.close();
        const QString oldName = m_temp.filePath(QStringLiteral("vireo_update_1.5.0.exe"));
        QVERIFY(QFile::link(victim, oldName));
        UpdateInfo info{QStringLiteral("1.5.0"), kOrigin + QStringLiteral("/f/setup.exe"), sha256Of(script), 0, false,
                        {}};
        std::vector<std::pair<QString, QByteArray>> started;
        launchWith(InstallerStartOutcome::started, &started);
        test::await(checker().downloadAndInstall(info, {}));
        test::await(checker().downloadAndInstall(info, {}));  // a second download: a second folder

        QCOMPARE(started.size(), size_t(2));
        QVERIFY(started[0].first != started[1].first);
        // The bytes were captured at launch time, so the first entry can still be checked although
        // its folder is gone by now.
        for (const auto& [path, bytes] : started) {
            QCOMPARE(bytes, script);
            QVERIFY(path.endsWith(QStringLiteral("/vireo_update_1.5.0.exe")));
            QVERIFY(QFileInfo(path).absolutePath() != QDir(m_temp.path()).absolutePath());
        }
        QCOMPARE(contentsOf(victim), QByteArray("not an installer"));
        QCOMPARE(QFileInfo(oldName).symLinkTarget(), victim);
        // The second download cleared the first one's folder away.
        QVERIFY(!QFileInfo::exists(QFileInfo(started[0].first).absolutePath()));
        // Only older folders are cleared: the newest installer must stay, because it may still be
        // running from there.
        QVERIFY(QFileInfo::exists(started[1].first));
    }

    // The installer starts only once what the caller awaits before it is done.
    void installerStartsAfterBeforeStart() {
        const QByteArray script = installerScript(m_temp.filePath(QStringLiteral("arguments.txt")));
        m_site.files["/f/setup.exe"] = script.toStdString();
        UpdateInfo info{QStringLiteral("1.5.0"), kOrigin + QStringLiteral("/f/setup.exe"), sha256Of(script), 0, false,
                        {}};
        std::vector<std::pair<QString, QByteArray>> started;
        launchWith(InstallerStartOutcome::started, &started);
        Latch cycleEnded;
        bool waiting = false;
        // Named, not temporary, because the task is stored and resumed over several statements and
        // keeps using the checker.
        const UpdateChecker updates = checker();
        QCoro::Task<void> install = updates.downloadAndInstall(info, {}, [&]() -> QCoro::Task<void> {
            waiting = true;
            co_await cycleEnded.wait();
        });
        // Once `waiting` is true the task has reached the callback. The 100 ms that follow keep
        // the event loop running, so a start that did not wait for the latch would show up in
        // `started`.
        QTRY_VERIFY(waiting);
        QTest::qWait(100);
        QVERIFY(started.empty());
        QVERIFY(m_exits.empty());
        // Lets the callback finish. Only after that may the launch and the exit request appear,
        // once each.
        cycleEnded.fire();
        test::await(std::move(install));
        QCOMPARE(started.size(), size_t(1));
        QCOMPARE(started.front().second, script);
        QCOMPARE(m_exits, std::vector<int>{0});
    }

    // Past the manifest's size, or past the limit when the manifest gives
    // none, the download is broken off, whether the server announced its
    // length or not; up to it, it goes through.
    void downloadRefusedPastItsSize_data() {
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<qint64>("manifestSize");  // 0: none given
        QTest::addColumn<qint64>("limit");         // when none is given
        QTest::addColumn<std::optional<QString>>("refusal");  // part of the failure's text; none: accepted
        // Kept as `qint64` because a row's values must have exactly the type of their column; the
        // bare zeros below are converted for the same reason.
        const qint64 size = installerScript(QString()).size();
        const auto refused = [](const QString& text) { return std::optional<QString>(text); };
        const std::optional<QString> accepted;
        // The two messages name different bounds, so a row also proves which of them stopped the
        // download. One byte under the real length is the tightest value that must still be
        // refused.
        const QString pastSize = QStringLiteral("supera %1 bytes (el tamaño").arg(size - 1);
        const QString pastLimit = QStringLiteral("supera %1 bytes, se descarta").arg(size - 1);
        QTest::newRow("announced, past the manifest's size") << false << size - 1 << kMaxInstallerBytes
                                                             << refused(pastSize);
        QTest::newRow("unannounced, past the manifest's size") << true << size - 1 << kMaxInstallerBytes
                                                               << refused(pastSize);
        QTest::newRow("announced, past the limit") << false << qint64(0) << size - 1 << refused(pastLimit);
        QTest::newRow("unannounced, past the limit") << true << qint64(0) << size - 1 << refused(pastLimit);
        // The limit here is one byte too small and the download still passes: when the manifest
        // gives a size, that size decides and the limit is not applied.
        QTest::newRow("unannounced, exactly the manifest's size") << true << size << size - 1 << accepted;
        QTest::newRow("unannounced, exactly the limit") << true << qint64(0) << size << accepted;
    }
    void downloadRefusedPastItsSize() {
        QFETCH(bool, chunked);
        QFETCH(qint64, manifestSize);
        QFETCH(qint64, limit);
        QFETCH(std::optional<QString>, refusal);
        // The length does not depend on the record's path: the same as the rows'.
        const QByteArray script = installerScript(QString());
        m_site.files["/f/setup.exe"] = script.toStdString();
        m_site.chunked = chunked;
        m_maxDownload = limit;
        std::vector<std::pair<QString, QByteArray>> started;
        // The script was built without a record path, so it is not fit to run; the launcher only
        // notes what it was given.
        launchWith(InstallerStartOutcome::started, &started);
        UpdateInfo info{QStringLiteral("1.5.0"), kOrigin + QStringLiteral("/f/setup.exe"), sha256Of(script),
                        manifestSize, false, {}};

        const auto failure = failureNamed(QStringLiteral("UpdateError"), checker().downloadAndInstall(info, {}));
        // Rows without a refusal expect success, so an unexpected failure is printed with its own
        // text.
        if (!refusal) {
            QVERIFY2(!failure, qPrintable(failure.value_or(QString())));
            QCOMPARE(started.size(), size_t(1));
            QCOMPARE(started.front().second, script);
            return;
        }
        QVERIFY(failure);
        QVERIFY2(failure->contains(*refusal), qPrintable(*failure));
        QVERIFY(started.empty());
        QVERIFY(m_exits.empty());
        QCOMPARE(entriesOf(m_temp.path()), QStringList());
    }

    // The installer lies on another origin than the manifest. The download must still go through
    // on the strength of its digest, but without the `Authorization` header meant for the update
    // server.
    void credentialsStayWithTheUpdateOrigin() {
        const QString record = m_temp.filePath(QStringLiteral("arguments.txt"));
        const QByteArray script = installerScript(record);
        m_otherSite.files["/cdn/setup.exe"] = script.toStdString();
        UpdateInfo info{QStringLiteral("1.5.0"), kOtherOrigin + QStringLiteral("/cdn/setup.exe"), sha256Of(script),
                        0, false, {}};
        test::await(checker().downloadAndInstall(info, {}));
        QCOMPARE(m_exits, std::vector<int>{0});
        const auto seen = m_otherServer.requests();
        QCOMPARE(seen.back().path, std::string("/cdn/setup.exe"));
        QVERIFY(!seen.back().hasHeader("Authorization"));
        // The stand-in installer runs detached: its record must be written
        // now, not into the next test's directory.
        QTRY_VERIFY(QFile::exists(record));
    }

    // Rows with `requested` true fail after one download request; the others are refused before
    // anything is sent. Even a missing digest is noticed only after the request, so the downloaded
    // file then has to be removed again.
    void installFailures_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("runnable");  // the served file is the stand-in installer, not broken bytes
        QTest::addColumn<Digest>("digest");
        QTest::addColumn<int>("fileStatus");
        // What a stand-in launcher answers; none: the real launcher starts the file.
        QTest::addColumn<std::optional<InstallerStartOutcome>>("launch");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("requested");
        const QString url = kOrigin + QStringLiteral("/f/setup.exe");
        const std::optional<InstallerStartOutcome> realLaunch;
        const std::optional<InstallerStartOutcome> elevationDeclined(InstallerStartOutcome::declined);
        QTest::newRow("no digest") << "1.5.0" << url << true << Digest::none << 200 << realLaunch
                                   << "UpdateVerificationException" << true;
        QTest::newRow("wrong digest") << "1.5.0" << url << true << Digest::ofOtherBytes << 200 << realLaunch
                                      << "UpdateVerificationException" << true;
        QTest::newRow("HTTP 404") << "1.5.0" << url << true << Digest::ofTheFile << 404 << realLaunch << "UpdateError"
                                  << true;
        QTest::newRow("HTTP 500") << "1.5.0" << url << true << Digest::ofTheFile << 500 << realLaunch << "UpdateError"
                                  << true;
        // The digest matches the broken bytes, so verification passes and the failure comes from
        // starting the file.
        QTest::newRow("installer that cannot start") << "1.5.0" << url << false << Digest::ofTheFile << 200
                                                     << realLaunch << "UpdateError" << true;
        // A declined start has a failure type of its own, which lets callers tell it from an
        // installer that could not run.
        QTest::newRow("elevation declined") << "1.5.0" << url << true << Digest::ofTheFile << 200
                                            << elevationDeclined << "UpdateInstallBlocked" << true;
        QTest::newRow("plain http download refused")
            << "1.5.0" << "http://127.0.0.32:8443/f/setup.exe" << true << Digest::ofTheFile << 200 << realLaunch
            << "UpdateError" << false;
        QTest::newRow("version leaving the directory")
            << "../../x" << url << true << Digest::ofTheFile << 200 << realLaunch << "SchemaError" << false;
    }
    void installFailures() {
        QFETCH(QString, version);
        QFETCH(QString, url);
        QFETCH(bool, runnable);
        QFETCH(Digest, digest);
        QFETCH(int, fileStatus);
        QFETCH(std::optional<InstallerStartOutcome>, launch);
        QFETCH(QString, error);
        QFETCH(bool, requested);
        // The literal is split after `\x7f` because a hex escape takes every hex digit that
        // follows, and the `E` of `ELF` would be read as part of it.
        const QByteArray script = runnable ? installerScript(m_temp.filePath(QStringLiteral("arguments.txt")))
                                           : QByteArray("\x7f" "ELF but not really");
        m_site.files["/f/setup.exe"] = script.toStdString();
        m_site.fileStatus = fileStatus;
        // Without a value the launcher stays empty and the checker starts the file itself.
        if (launch) launchWith(*launch);
        const UpdateInfo info{version, url, manifestDigest(digest, script), 0, false, {}};
        const auto before = m_server.requests().size();

        const UpdateChecker updates = checker();
        const auto failure = failureNamed(error, updates.downloadAndInstall(info, {}));
        QVERIFY(failure);
        QVERIFY(m_exits.empty());
        QCOMPARE(m_server.requests().size(), before + (requested ? 1 : 0));
        // Nothing is left behind and nothing ran.
        QCOMPARE(entriesOf(m_temp.path()), QStringList());
    }

    // All rows are compared with 1.4.2. A piece that is not a plain number counts as 0, so
    // `v1.5.0` reads as 0.5.0 and is older, while `1.5.1-beta` reads as 1.5.0 and is still newer.
    // Missing pieces count as 0 too: `2` reads as 2.0.0.
    void newerThanRunning_data() {
        QTest::addColumn<QString>("offered");
        QTest::addColumn<bool>("newer");
        QTest::newRow("numeric, not text") << "1.4.10" << true;
        QTest::newRow("build metadata only") << "1.4.2+7" << false;
        QTest::newRow("leading letter reads as 0") << "v1.5.0" << false;
        QTest::newRow("bare major") << "2" << true;
        QTest::newRow("same") << "1.4.2" << false;
        QTest::newRow("older") << "1.3.99" << false;
        QTest::newRow("fourth piece ignored") << "1.4.2.9" << false;
        QTest::newRow("pre-release patch reads as 0") << "1.5.1-beta" << true;
        QTest::newRow("two pieces") << "1.5" << true;
    }
    void newerThanRunning() {
        QFETCH(QString, offered);
        QFETCH(bool, newer);
        QCOMPARE(isNewerVersion(offered, QStringLiteral("1.4.2")), newer);
    }

    // `1-beta` becomes 0, not 1, so a pre-release loses its patch number. Empty text gives three
    // zeros and no failure. The extra parentheses keep the commas in the braces from splitting the
    // macro's arguments.
    void versionPieces() {
        QCOMPARE(parseVersion(QStringLiteral("2.0.1-beta")), (std::array<qint64, 3>{2, 0, 0}));
        QCOMPARE(parseVersion(QStringLiteral("1.4")), (std::array<qint64, 3>{1, 4, 0}));
        QCOMPARE(parseVersion(QString()), (std::array<qint64, 3>{0, 0, 0}));
    }

    // Expected values follow the order version, url, digest, size, mandatory, notes. The digest is
    // lowered and a size of 1234.9 is cut to 1234. The release date is free text that does not
    // reach the result.
    void manifest_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<UpdateInfo>>("expected");  // none: refused with a SchemaError
        const std::optional<UpdateInfo> refused;
        const QString version = QStringLiteral("1.5.0");
        const QString url = QStringLiteral("https://u/x.exe");
        QTest::newRow("minimal") << R"({"version":"1.5.0","url":"https://u/x.exe"})"
                                 << std::optional(UpdateInfo{version, url, {}, 0, false, {}});
        QTest::newRow("everything")
            << R"({"version":"1.5.0","platform":"windows","url":"https://u/x.exe","sha256":"ABCDEF",)"
               R"("size":1234.9,"release_date":"ayer","mandatory":true,"notes":"Mejoras"})"
            << std::optional(UpdateInfo{version, url, QStringLiteral("abcdef"), 1234, true, QStringLiteral("Mejoras")});
        QTest::newRow("no version") << R"({"url":"https://u/x.exe"})" << refused;
        QTest::newRow("no url") << R"({"version":"1.5.0"})" << refused;
        QTest::newRow("size as text") << R"({"version":"1.5.0","url":"u","size":"12"})" << refused;
        // 1.5e67 and -1e19 both lie outside what a 64-bit integer can hold, so they must be
        // refused before any conversion.
        QTest::newRow("size past any file") << R"({"version":"1.5.0","url":"u","size":1.5e67})" << refused;
        QTest::newRow("size hugely negative") << R"({"version":"1.5.0","url":"u","size":-1e19})" << refused;
        QTest::newRow("mandatory as text") << R"({"version":"1.5.0","url":"u","mandatory":"yes"})" << refused;
        // The platform has no field in the result, yet a value of the wrong type still spoils the
        // whole manifest.
        QTest::newRow("platform as number") << R"({"version":"1.5.0","url":"u","platform":1})" << refused;
        QTest::newRow("a list") << "[]" << refused;
    }
    void manifest() {
        QFETCH(QString, text);
        QFETCH(std::optional<UpdateInfo>, expected);
        // Parsed outside the exception check, so a row with broken JSON would fail the test
        // instead of passing as a refusal. Every refused row is valid JSON with a wrong shape.
        const Json manifest = json::parse(text.toUtf8());
        if (!expected) {
            QVERIFY_THROWS_EXCEPTION(SchemaError, UpdateInfo::fromManifest(manifest));
            return;
        }
        const UpdateInfo info = UpdateInfo::fromManifest(manifest);
        QCOMPARE(info.version, expected->version);
        QCOMPARE(info.url, expected->url);
        QCOMPARE(info.sha256, expected->sha256);
        QCOMPARE(info.size, expected->size);
        QCOMPARE(info.mandatory, expected->mandatory);
        QCOMPARE(info.notes, expected->notes);
    }

    // The version becomes part of the installer's file name, so separators and drive colons are
    // refused. Two dots in a row are refused even without a separator, as in `1..5`.
    void fileNameSafety_data() {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("safe");
        QTest::newRow("plain") << "1.5.0" << true;
        QTest::newRow("slash") << "1.5/../../x" << false;
        QTest::newRow("backslash") << "1\\5" << false;
        QTest::newRow("colon") << "C:1" << false;
        QTest::newRow("two dots") << "1..5" << false;
    }
    void fileNameSafety() {
        QFETCH(QString, version);
        QFETCH(bool, safe);
        QCOMPARE(isSafeVersionForFileName(version), safe);
    }

    void digest() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("vireo_update_1.5.0.exe"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("installer bytes");
        // Closing flushes the bytes to disk; the digest is computed from the file by its path, not
        // through this object.
        file.close();
        const QString hex = QString::fromLatin1(
            QCryptographicHash::hash("installer bytes", QCryptographicHash::Sha256).toHex());
        QVERIFY(matchesSha256(path, hex));
        QVERIFY(matchesSha256(path, hex.toUpper()));  // any letter case
        QVERIFY(!matchesSha256(path, QString()));     // no digest never passes
        // A digest of the right length but the wrong value fails, and so does a file that does not
        // exist: the answer is false, not an exception.
        QVERIFY(!matchesSha256(path, QString(64, QLatin1Char('0'))));
        QVERIFY(!matchesSha256(dir.filePath(QStringLiteral("missing.exe")), hex));
    }
};

// The tests run without a graphical display: this macro creates a core application, which still
// supplies the event loop that the awaits and polling need.
QTEST_GUILESS_MAIN(TestUpdateChecker)
#include "tst_update_checker.moc"
