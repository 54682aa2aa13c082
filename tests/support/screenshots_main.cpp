// Renders the window in each state the README shows and saves PNGs:
//   vireo-screenshots OUTPUT_DIR
// (offscreen; the POS server double runs on 127.0.0.31 for the shell).
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>

#include "app/busy_controller.h"
#include "app/locale_controller.h"
#include "app/current_screen.h"
#include "app/session_controller.h"
#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "core/storage/locale_store.h"
#include "features/shell/root_window.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"
#include "support/sim_fixture.h"
#include "theme/theme.h"

using namespace vireo;

namespace {

void settle(int ms) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString credentialFor(const QString& origin) {
    return QString::fromUtf8(json::dump(AgentCredential{QStringLiteral("shot-token"), 7, QStringLiteral("Caja principal"), 1,
                                                        QStringLiteral("Bar La Plaça"), origin}
                                            .toJson()));
}

void shoot(const QString& dir, const QString& name, bool hang, const QString& credential, const QString& locale,
           QSize size) {
    QTemporaryDir logs;
    AppLogger logger(logs.path());
    test::InMemorySecureStore secure;
    secure.hang = hang;
    if (!credential.isEmpty()) secure.values.insert(CredentialStore::kKey, credential);
    CredentialStore credentials(secure, logger);
    test::InMemorySecureStore localeSecure;
    LocaleStore localeStore(localeSecure);
    LocaleController localeController(localeStore);
    test::await(localeController.setLocale(locale));
    BusyController busy;
    CurrentScreen current;
    SessionController session(credentials, logger);
    RootWindow window(session, busy, current);
    window.resize(size);
    window.show();
    session.start();
    settle(1500);
    window.grab().save(QDir(dir).filePath(name));
    test::await(localeController.setLocale(QStringLiteral("es")));
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(VIREO_VERSION));
    applyTheme(app);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    const QSize wide(1100, 720);
    shoot(dir, QStringLiteral("splash.png"), true, credentialFor(QStringLiteral("http://127.0.0.31")),
          QStringLiteral("es"), wide);
    shoot(dir, QStringLiteral("config_error.png"), false, credentialFor(QStringLiteral("http://127.0.0.31")),
          QStringLiteral("es"), wide);
    {
        // A server that no longer knows the stored token.
        tpvsim::TpvSim sim(test::simFixture("another-token"));
        if (sim.start("127.0.0.31")) {
            shoot(dir, QStringLiteral("pairing_forgotten_ca.png"), false,
                  credentialFor(QStringLiteral("http://127.0.0.31")), QStringLiteral("ca"), wide);
        }
    }
    return 0;
}
