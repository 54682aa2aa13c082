#include <QTemporaryDir>
#include <QTest>

#include "app/app_services.h"
#include "core/services/app_logger.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/paths.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// Hands every call to a store the test keeps, so that its answers can come
// after the services (which own the store they are given) have gone.
class ForwardingSecureStore final : public SecureStore {
public:
    explicit ForwardingSecureStore(SecureStore& target) : m_target(target) {}

    QCoro::Task<std::optional<QString>> read(QString key) override { return m_target.read(std::move(key)); }
    QCoro::Task<void> write(QString key, QString value) override {
        return m_target.write(std::move(key), std::move(value));
    }
    QCoro::Task<void> remove(QString key) override { return m_target.remove(std::move(key)); }

private:
    SecureStore& m_target;
};

}  // namespace

class TestAppServices final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY(m_support.isValid());
        overrideAppSupportDirectory(m_support.path());
    }

    // The services go while the stored share is read at start (a slow
    // keyring); when the share comes, no bridge is made for services that
    // are gone.
    void goWhileTheStoredShareIsRead() {
        QTemporaryDir logs;
        AppLogger logger(logs.path());
        test::InMemorySecureStore secure;
        secure.values.insert(WindowsBridgeStore::kKey, QStringLiteral(R"({"port":9100,"printer_name":"Caja"})"));
        secure.delay = 50ms;
        auto services = std::make_unique<AppServices>(InstallationSettings{}, logger,
                                                      std::make_unique<ForwardingSecureStore>(secure));
        QCoro::Task<void> resuming = services->resumeSharedPrinter();
        QCOMPARE(secure.unanswered, 1);
        services.reset();
        test::await(std::move(resuming));
        QCOMPARE(secure.unanswered, 0);
    }

private:
    QTemporaryDir m_support;
};

QTEST_GUILESS_MAIN(TestAppServices)
#include "tst_app_services.moc"
