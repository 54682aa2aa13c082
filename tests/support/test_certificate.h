/*
 * Makes a key and certificate by running the openssl program once in the constructor, and can add
 * the result to the default TLS configuration. Both files live in a temporary directory that goes
 * away with the object, so it has to outlive whatever still reads them. Check ok() before using
 * the files.
 */
#pragma once

#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>

namespace vireo::test {

// A throw-away self-signed certificate for loopback addresses, made with the
// openssl tool. trustInProcess() adds it to this process's trusted set, so
// the product's own certificate checks stay on and accept the test server.
class TestCertificate {
public:
    explicit TestCertificate(const QStringList& addresses) {
        QStringList names;
        for (const QString& address : addresses) names << QStringLiteral("IP:") + address;
        const QStringList arguments{QStringLiteral("req"),    QStringLiteral("-x509"),
                                    QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                                    QStringLiteral("-nodes"),  QStringLiteral("-days"),
                                    QStringLiteral("1"),       QStringLiteral("-subj"),
                                    QStringLiteral("/CN=") + addresses.value(0),
                                    QStringLiteral("-addext"), QStringLiteral("subjectAltName=") + names.join(u','),
                                    QStringLiteral("-keyout"), keyFile(),
                                    QStringLiteral("-out"),    certFile()};
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"), arguments);
        // Also false when openssl cannot be started or takes longer than 60 seconds.
        m_ok = openssl.waitForFinished(60000) && openssl.exitCode() == 0;
    }

    bool ok() const { return m_ok; }
    QString certFile() const { return m_dir.filePath(QStringLiteral("cert.pem")); }
    QString keyFile() const { return m_dir.filePath(QStringLiteral("key.pem")); }

    void trustInProcess() const {
        // This is a copy, so the added certificate counts only once it is set back as the default.
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(certFile());
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

private:
    QTemporaryDir m_dir;
    bool m_ok = false;
};

}  // namespace vireo::test
