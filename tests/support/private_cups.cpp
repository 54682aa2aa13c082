/*
 * Runs a private cupsd out of a temporary folder and manages its queues with the system's own
 * command-line tools. start() has to succeed before queues are added or paused, because the
 * socket, the PPD files and the logs all live under root(), which is empty until then. The tools
 * are pointed at this daemon through CUPS_SERVER in their environment. Calls that can fail return
 * a text: empty means success, otherwise it says what went wrong.
 */
#include "support/private_cups.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStringList>
#include <QThread>

#include <sys/stat.h>

namespace vireo::test {
namespace {

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    // Converted first so that the count written is compared with UTF-8 bytes; text.size() counts
    // UTF-16 units and differs outside ASCII.
    const QByteArray bytes = text.toUtf8();
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// CUPS runs its backends as the user lp, which must pass through every
// folder above the spool to read a job's file. A checkout under /root or a
// private temporary folder cannot hold it, so the daemon's folder goes in
// the first of these that every user can traverse.
QString traversableParent() {
    QStringList candidates{QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")};
    candidates.removeDuplicates();
    for (const QString& candidate : candidates) {
        bool passable = true;
        // Walks up from the real folder, symbolic links resolved: /var/tmp is tested as /var/tmp,
        // then /var, then /. One closed folder anywhere on the way rules the candidate out.
        for (QString folder = QDir(candidate).canonicalPath(); passable && !folder.isEmpty();
             folder = QFileInfo(folder).path()) {
            struct stat info {};
            // Only the execute bit for others counts, as lp is taken to be neither owner nor
            // group: 0711 passes, 0700 does not.
            passable = ::stat(QFile::encodeName(folder).constData(), &info) == 0 && (info.st_mode & S_IXOTH) != 0;
            // The path of "/" is "/" again, so without this the walk would never end.
            if (folder == QStringLiteral("/")) break;
        }
        if (passable) return QDir(candidate).canonicalPath();
    }
    return {};
}

}  // namespace

QString PrivateCups::daemonPath() { return QStringLiteral("/usr/sbin/cupsd"); }

QString PrivateCups::adminPath() { return QStringLiteral("/usr/sbin/lpadmin"); }

bool PrivateCups::installed() {
    return QFileInfo(daemonPath()).isExecutable() && QFileInfo(adminPath()).isExecutable();
}

PrivateCups::~PrivateCups() {
    // Done in the destructor's body, while m_folder still exists, so the daemon is stopped before
    // its files are removed. It gets five seconds to end by itself before it is killed; the last
    // wait collects the killed process and returns at once if it had already ended.
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
        m_daemon.waitForFinished(5000);
    }
}

QString PrivateCups::start() {
    const QString parent = traversableParent();
    if (parent.isEmpty()) return QStringLiteral("no temporary folder that the user lp can pass through");
    // QTemporaryDir replaces the X's with a unique suffix and opens the folder to its owner alone,
    // which is why its permissions are widened below.
    m_folder = std::make_unique<QTemporaryDir>(parent + QStringLiteral("/vireo-cups-XXXXXX"));
    if (!m_folder->isValid()) return QStringLiteral("cannot create a folder in ") + parent;
    const QString root = m_folder->path();
    // Passable, not readable: lp reaches the spool, other users list nothing.
    if (!QFile::setPermissions(root, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ExeGroup |
                                         QFile::ExeOther)) {
        return QStringLiteral("cannot make the daemon's folder passable");
    }
    for (const char* folder : {"spool", "tmp", "cache", "state", "log"}) {
        if (!QDir(root).mkpath(QString::fromLatin1(folder))) return QStringLiteral("cannot create folders");
    }
    // The socket is the one Listen address, so no TCP port is opened and several daemons can
    // coexist. The policy names no user or login, so lpadmin can run without a password prompt.
    const QString conf = QStringLiteral(
                             "Listen %1\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                             "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                             "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                             .arg(socketPath());
    // arg() replaces every %1 at once, so a single root fills all the paths.
    const QString files = QStringLiteral(
                              "ServerRoot %1\nRequestRoot %1/spool\nTempDir %1/tmp\nCacheDir %1/cache\n"
                              "StateDir %1/state\nErrorLog %1/log/error_log\nAccessLog %1/log/access_log\n"
                              "PageLog %1/log/page_log\nPrintcap %1/printcap\nUser lp\nGroup lp\n"
                              "SystemGroup root\nSandboxing Relaxed\n")
                              .arg(root);
    if (!writeFile(root + QStringLiteral("/cupsd.conf"), conf) ||
        !writeFile(root + QStringLiteral("/cups-files.conf"), files)) {
        return QStringLiteral("cannot write the configuration");
    }
    m_daemon.setProcessChannelMode(QProcess::MergedChannels);
    // With -f cupsd stays in the foreground, so m_daemon is the daemon itself; if it went to the
    // background, the destructor would have no process to stop.
    m_daemon.start(daemonPath(), {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                                  QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
    if (!m_daemon.waitForStarted(5000)) return m_daemon.errorString();
    // The socket appears once the daemon accepts requests.
    QDeadlineTimer deadline(10000);
    // Looks every 50 ms for at most ten seconds, blocking the calling thread.
    while (!QFileInfo::exists(socketPath()) && !deadline.hasExpired()) {
        if (m_daemon.state() == QProcess::NotRunning) return QString::fromUtf8(m_daemon.readAll()) + log();
        QThread::msleep(50);
    }
    // The file decides, not the timer: a socket that appeared during the last sleep still counts
    // as success.
    return QFileInfo::exists(socketPath()) ? QString() : QStringLiteral("no socket: ") + log();
}

QString PrivateCups::runTool(const QString& program, const QStringList& arguments) const {
    QProcess tool;
    tool.setProcessChannelMode(QProcess::MergedChannels);
    // A copy of the environment is changed, so the tool keeps PATH and the rest while the test
    // process's own CUPS_SERVER stays as it was.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("CUPS_SERVER"), socketPath());
    tool.setProcessEnvironment(environment);
    tool.start(program, arguments);
    // Also false when the program could not be started, so this text covers a missing tool as well
    // as one that runs past 20 seconds.
    if (!tool.waitForFinished(20000)) return program + QStringLiteral(" did not finish");
    // The exit code means something only after a normal exit, so a crash is tested first. Output
    // of a successful run is dropped.
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) return QString::fromUtf8(tool.readAll());
    return {};
}

QString PrivateCups::lpadmin(const QStringList& arguments) const { return runTool(adminPath(), arguments); }

QString PrivateCups::pause(const QString& name) { return runTool(QStringLiteral("/usr/sbin/cupsdisable"), {name}); }

QString PrivateCups::resume(const QString& name) { return runTool(QStringLiteral("/usr/sbin/cupsenable"), {name}); }

QString PrivateCups::addRawQueue(const QString& name, quint16 port) {
    return lpadmin({QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("socket://127.0.0.1:%1").arg(port),
                    QStringLiteral("-E")});
}

QString PrivateCups::addDriverQueue(const QString& name, quint16 port) {
    // The least a PPD needs for CUPS to take it: a model name and a filter.
    const QString ppd = root() + QStringLiteral("/") + name + QStringLiteral(".ppd");
    const QString text = QStringLiteral(
        "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
        "*LanguageEncoding: ISOLatin1\n*PCFileName: \"VIREOTST.PPD\"\n*Manufacturer: \"Vireo\"\n"
        "*Product: \"(Vireo Test)\"\n*ModelName: \"Vireo Test Filter\"\n*ShortNickName: \"Vireo Test Filter\"\n"
        "*NickName: \"Vireo Test Filter\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
        "*ColorDevice: False\n*DefaultColorSpace: Gray\n*FileSystem: False\n*Throughput: \"1\"\n"
        "*cupsFilter: \"text/plain 0 -\"\n*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
        "*PageSize A4: \"\"\n*CloseUI: *PageSize\n*DefaultPageRegion: A4\n*DefaultImageableArea: A4\n"
        "*ImageableArea A4: \"0 0 595 842\"\n*DefaultPaperDimension: A4\n*PaperDimension A4: \"595 842\"\n");
    if (!writeFile(ppd, text)) return QStringLiteral("cannot write the PPD");
    return lpadmin({QStringLiteral("-p"), name, QStringLiteral("-v"), QStringLiteral("socket://127.0.0.1:%1").arg(port),
                    QStringLiteral("-P"), ppd, QStringLiteral("-E")});
}

QString PrivateCups::jobError() const {
    const QStringList lines = errorLog().split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        // Error-level lines start with "E [": "E [date] [Job 3] ..." matches, while the same line
        // at level I, or an error without a job number, does not. The log grows downwards, so the
        // first match is the earliest.
        if (line.startsWith(QStringLiteral("E [")) && line.contains(QStringLiteral("[Job "))) return line;
    }
    return {};
}

QString PrivateCups::root() const { return m_folder ? m_folder->path() : QString(); }

QString PrivateCups::socketPath() const { return root() + QStringLiteral("/cups.sock"); }

QString PrivateCups::errorLog() const {
    QFile file(root() + QStringLiteral("/log/error_log"));
    // A log that cannot be opened reads as empty, so jobError() then reports nothing.
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Counted in characters after decoding; a shorter log comes back whole.
QString PrivateCups::log() const { return errorLog().right(2000); }

}  // namespace vireo::test
