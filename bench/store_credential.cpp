// Stores a credential in the secure store the way the agent does (used by
// bench/startup to start the agent already paired), and optionally the
// interface language ("es" or "ca"), for trying the screens in Catalan.
//   store_credential ORIGIN TOKEN [LOCALE]
#include <QCoreApplication>

#include <cstdio>

#include "core/platform/keychain_secure_store.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "core/storage/locale_store.h"
#include "core/utils/unhandled.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Vireo"));
    QCoreApplication::setApplicationName(QStringLiteral("vireo-agent"));
    if (argc < 3) return 2;
    static vireo::KeychainSecureStore secure;
    static vireo::CredentialStore credentials(secure, vireo::AppLogger::instance());
    static vireo::LocaleStore locales(secure);
    static const QString locale = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    const vireo::AgentCredential credential{QString::fromLocal8Bit(argv[2]), 7, QStringLiteral("Caja principal"), 1,
                                            QStringLiteral("Bar La Plaça"), QString::fromLocal8Bit(argv[1])};
    int code = 1;
    vireo::spawn(
        [](vireo::AgentCredential c, int& result) -> QCoro::Task<void> {
            co_await credentials.save(c);
            if (!locale.isEmpty()) co_await locales.save(locale);
            result = 0;
            QCoreApplication::quit();
        }(credential, code),
        QStringLiteral("store_credential"));
    vireo::setUnhandledErrorHandler([](std::exception_ptr, const QString&) { QCoreApplication::exit(1); });
    app.exec();
    return code;
}
