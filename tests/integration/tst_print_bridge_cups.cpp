#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

#include "support/await.h"
#include "core/platform/raw_spooler.h"
#include "core/services/windows_print_bridge.h"

using namespace vireo;

namespace {

const QString kCupsd = QStringLiteral("/usr/sbin/cupsd");
const QString kLpadmin = QStringLiteral("/usr/sbin/lpadmin");
const QString kQueue = QStringLiteral("vireo-e2e");

quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::AnyIPv4, 0)) return 0;
    return probe.serverPort();
}

bool writeFile(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) == text.toUtf8().size();
}

// What a network printer would see: every connection's bytes, kept when the
// sender closes.
class Listener final : public QTcpServer {
public:
    QList<QByteArray> received;

protected:
    void incomingConnection(qintptr descriptor) override {
        auto* socket = new QTcpSocket(this);
        socket->setSocketDescriptor(descriptor);
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] { buffer->append(socket->readAll()); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, buffer] {
            buffer->append(socket->readAll());
            received.append(*buffer);
            socket->deleteLater();
        });
    }
};

// A CUPS daemon of the test's own: its configuration, spool and logs live in
// a folder of the build tree and it answers only on a local socket there.
class PrivateCups final {
public:
    ~PrivateCups() {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            if (!m_daemon.waitForFinished(5000)) m_daemon.kill();
            m_daemon.waitForFinished(5000);
        }
    }

    // Empty when the daemon answers; else what went wrong.
    QString start(const QString& root) {
        m_root = root;
        for (const char* folder : {"spool", "tmp", "cache", "state", "log"}) {
            if (!QDir(root).mkpath(QString::fromLatin1(folder))) return QStringLiteral("cannot create folders");
        }
        const QString conf = QStringLiteral(
                                 "Listen %1\nLogLevel info\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                 "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                 "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n")
                                 .arg(socketPath());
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
        m_daemon.start(kCupsd, {QStringLiteral("-f"), QStringLiteral("-c"), root + QStringLiteral("/cupsd.conf"),
                                QStringLiteral("-s"), root + QStringLiteral("/cups-files.conf")});
        if (!m_daemon.waitForStarted(5000)) return m_daemon.errorString();
        QDeadlineTimer deadline(10000);
        while (!QFileInfo::exists(socketPath()) && !deadline.hasExpired()) {
            if (m_daemon.state() == QProcess::NotRunning) return QString::fromUtf8(m_daemon.readAll()) + log();
            QTest::qWait(50);
        }
        return QFileInfo::exists(socketPath()) ? QString() : QStringLiteral("no socket: ") + log();
    }

    // A raw queue (no driver, no filter) whose device is a TCP listener.
    QString addRawQueue(const QString& name, quint16 port) {
        QProcess lpadmin;
        lpadmin.setProcessChannelMode(QProcess::MergedChannels);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("CUPS_SERVER"), socketPath());
        lpadmin.setProcessEnvironment(environment);
        lpadmin.start(kLpadmin, {QStringLiteral("-p"), name, QStringLiteral("-v"),
                                 QStringLiteral("socket://127.0.0.1:%1").arg(port), QStringLiteral("-E")});
        if (!lpadmin.waitForFinished(20000)) return QStringLiteral("lpadmin did not finish");
        if (lpadmin.exitStatus() != QProcess::NormalExit || lpadmin.exitCode() != 0) {
            return QString::fromUtf8(lpadmin.readAll());
        }
        return {};
    }

    QString socketPath() const { return m_root + QStringLiteral("/cups.sock"); }

    QString log() const {
        QFile file(m_root + QStringLiteral("/log/error_log"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll().right(2000)) : QString();
    }

private:
    QString m_root;
    QProcess m_daemon;
};

QByteArray everyByteValue(qsizetype size) {
    QByteArray bytes(size, '\0');
    for (qsizetype index = 0; index < size; ++index) bytes[index] = static_cast<char>(index % 256);
    return bytes;
}

}  // namespace

// The print bridge on the real spooler: a client's document goes through the
// bridge and a CUPS raw queue to the listener the queue points at.
class TestPrintBridgeCups final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (!QFileInfo(kCupsd).isExecutable() || !QFileInfo(kLpadmin).isExecutable()) {
            QSKIP("cupsd or lpadmin is not installed (Debian packages cups, cups-client)");
        }
        QVERIFY(m_folder.isValid());
        QVERIFY(m_listener.listen(QHostAddress(QStringLiteral("127.0.0.1")), freePort()));
        const QString started = m_cups.start(m_folder.path());
        QVERIFY2(started.isEmpty(), qPrintable(started));
        // Before the first spooler call: the CUPS library reads it once.
        qputenv("CUPS_SERVER", m_cups.socketPath().toUtf8());
        const QString added = m_cups.addRawQueue(kQueue, m_listener.serverPort());
        QVERIFY2(added.isEmpty(), qPrintable(added));
    }

    void listsTheQueue() {
        const std::vector<std::string> printers = SystemRawSpooler().listInstalledPrinters();
        QVERIFY(std::find(printers.begin(), printers.end(), kQueue.toStdString()) != printers.end());
    }

    void unknownQueueIsRefused() { QVERIFY(!SystemRawSpooler().sendRawBytes("no-such-queue", "\x1b@")); }

    void bridgeDeliversBytesUnchanged_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::newRow("a ticket with NUL and high bytes")
            << QByteArray("\x1b@Caf\xc3\xa9 \x00\xff\n\x1d\x56\x00", 15);
        QTest::newRow("every byte value, 1 MiB") << everyByteValue(1024 * 1024);
    }

    void bridgeDeliversBytesUnchanged() {
        QFETCH(QByteArray, document);
        m_listener.received.clear();
        WindowsPrintBridge bridge(std::make_shared<SystemRawSpooler>());
        const quint16 port = freePort();
        test::await(bridge.start(port, kQueue));
        QTcpSocket client;
        client.connectToHost(QHostAddress(QStringLiteral("127.0.0.1")), port);
        QVERIFY(client.waitForConnected(5000));
        client.write(document);
        client.disconnectFromHost();
        QTRY_COMPARE_WITH_TIMEOUT(m_listener.received.size(), 1, 30000);
        QVERIFY2(m_listener.received.first() == document, qPrintable(m_cups.log()));
    }

private:
    QTemporaryDir m_folder{QStringLiteral(VIREO_CUPS_SCRATCH "/cups-XXXXXX")};
    Listener m_listener;
    PrivateCups m_cups;
};

QTEST_GUILESS_MAIN(TestPrintBridgeCups)
#include "tst_print_bridge_cups.moc"
