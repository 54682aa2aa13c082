/*
 * Follows the interface language from choice to storage and back, with a LocaleController over a
 * LocaleStore whose values sit in memory. Results are read from the controller's state, from the
 * raw stored value and from the words relativeTime() gives, which show that the translation is in
 * force. Those words belong to the whole process, so the test that switches to Catalan returns to
 * Spanish before it ends.
 */
#include <QCoreApplication>
#include <QTest>

#include "app/locale_controller.h"
#include "core/storage/locale_store.h"
#include "core/utils/relative_time.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"

using namespace vireo;

class TestLocaleController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartIsSpanishAndStoresNothing() {
        test::InMemorySecureStore secure;
        LocaleStore store(secure);
        LocaleController locale(store);
        // Lets the asynchronous read of the store end, so that its empty answer is covered too.
        QTest::qWait(20);
        QCOMPARE(locale.state(), QStringLiteral("es"));
        QVERIFY(secure.values.isEmpty());
        QCOMPARE(relativeTime(QDateTime::currentDateTime()), QStringLiteral("hace un momento"));
    }

    void chosenLanguageIsAppliedStoredAndRestored() {
        test::InMemorySecureStore secure;
        LocaleStore store(secure);
        {
            LocaleController locale(store);
            int changes = 0;
            connect(&locale, &LocaleController::stateChanged, this, [&] { ++changes; });
            test::await(locale.setLocale(QStringLiteral("ca")));
            QCOMPARE(locale.state(), QStringLiteral("ca"));
            QVERIFY(changes >= 1);
            QCOMPARE(secure.values.value(QStringLiteral("vireo_ui_locale")), QStringLiteral("ca"));
            QCOMPARE(relativeTime(QDateTime::currentDateTime()), QStringLiteral("fa un moment"));
            // Qt's own texts follow too.
            QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel·la"));

            test::await(locale.setLocale(QStringLiteral("fr")));  // ignored
            QCOMPARE(locale.state(), QStringLiteral("ca"));
            QCOMPARE(secure.values.value(QStringLiteral("vireo_ui_locale")), QStringLiteral("ca"));
        }
        LocaleController restarted(store);
        // The stored "ca" arrives through the event loop, which has not run since the constructor.
        QCOMPARE(restarted.state(), QStringLiteral("es"));  // until the store has answered
        QTRY_COMPARE(restarted.state(), QStringLiteral("ca"));
        test::await(restarted.setLocale(QStringLiteral("es")));
        QCOMPARE(relativeTime(QDateTime::currentDateTime()), QStringLiteral("hace un momento"));
    }

    void storedValueOfAnotherLanguageIsIgnored() {
        test::InMemorySecureStore secure;
        secure.values.insert(QStringLiteral("vireo_ui_locale"), QStringLiteral("en"));
        LocaleStore store(secure);
        LocaleController locale(store);
        // The state is "es" before the read as well; without this wait the stored "en" might not
        // have been looked at yet.
        QTest::qWait(50);
        QCOMPARE(locale.state(), QStringLiteral("es"));
    }

    void onlyTheLanguageCodeCounts() {
        // Both separators are cut: "ca_ES" counts as "ca" and "es-419" as "es", while "en_US"
        // leaves "en".
        QVERIFY(LocaleController::isSupported(QStringLiteral("ca_ES")));
        QVERIFY(LocaleController::isSupported(QStringLiteral("es-419")));
        QVERIFY(!LocaleController::isSupported(QStringLiteral("en_US")));
    }
};

QTEST_GUILESS_MAIN(TestLocaleController)
#include "tst_locale_controller.moc"
