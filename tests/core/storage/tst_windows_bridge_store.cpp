/*
 * Checks how the shared Windows printer is remembered as one small JSON object in a secure store,
 * replaced here by one in memory. Values are saved through WindowsBridgeStore or planted directly,
 * then read back and compared with the text that is held. A table sets out which texts give a
 * share, which count as nothing and which throw. Reading must leave the stored text alone, even
 * when it cannot be used.
 */
#include <QTest>

#include "core/platform/secure_store.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/errors.h"
#include "support/await.h"
#include "support/in_memory_secure_store.h"

using namespace vireo;

namespace {

// What a read can lead to: a share, nothing, FormatError for text that is not JSON, or SchemaError
// for JSON of the wrong type.
enum class Outcome { share, none, formatError, schemaError };

}  // namespace

Q_DECLARE_METATYPE(Outcome)

class TestWindowsBridgeStore final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savedShareIsOneObjectInKeyOrderWithPort9100() {
        test::InMemorySecureStore secure;
        WindowsBridgeStore store(secure);
        // The first save is there to be replaced; the size check below would find a second value
        // if saves piled up.
        test::await(store.save(QStringLiteral("Antigua")));
        test::await(store.save(QStringLiteral("EPSON TM-T20 \"Barra\"")));  // replaces, quotes escaped
        QCOMPARE(secure.values.size(), 1);
        // The key is written out instead of taken from kKey, so renaming the constant's value,
        // which would orphan saved shares, fails here.
        QCOMPARE(secure.values.value(QStringLiteral("vireo_windows_bridge_share")),
                 QStringLiteral("{\"printer_name\":\"EPSON TM-T20 \\\"Barra\\\"\",\"port\":9100}"));
        // The port comes first in Share, although the stored text has the printer name first.
        QCOMPARE(test::await(store.read()),
                 std::optional<WindowsBridgeStore::Share>({9100, QStringLiteral("EPSON TM-T20 \"Barra\"")}));
        test::await(store.clear());
        QVERIFY(secure.values.isEmpty());
        QVERIFY(!test::await(store.read()));
    }

    void readRules_data() {
        // Optional, so that an absent key is a different case from a stored text.
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("printer");
        const auto value = [](const char* text) { return std::optional<QString>(QString::fromUtf8(text)); };
        QTest::newRow("absent") << std::optional<QString>() << Outcome::none << 0 << QString();
        // save writes 9100, but a different port already stored must come back as it is.
        QTest::newRow("stored port kept") << value(R"({"printer_name":"Cocina","port":9101})") << Outcome::share
                                          << 9101 << QStringLiteral("Cocina");
        QTest::newRow("keys in the other order") << value(R"({"port":9100,"printer_name":"Caja"})") << Outcome::share
                                                 << 9100 << QStringLiteral("Caja");
        // A missing key and a null one are treated alike: the share is incomplete and reads as
        // nothing, without an error.
        QTest::newRow("no printer_name") << value(R"({"port":9100})") << Outcome::none << 0 << QString();
        QTest::newRow("no port") << value(R"({"printer_name":"Caja"})") << Outcome::none << 0 << QString();
        QTest::newRow("null printer_name") << value(R"({"printer_name":null,"port":9100})") << Outcome::none << 0
                                           << QString();
        QTest::newRow("null port") << value(R"({"printer_name":"Caja","port":null})") << Outcome::none << 0
                                   << QString();
        QTest::newRow("empty object") << value("{}") << Outcome::none << 0 << QString();
        // Valid JSON that is not an object is an error, unlike the empty object above, which
        // merely lacks its keys.
        QTest::newRow("array") << value(R"(["Caja",9100])") << Outcome::schemaError << 0 << QString();
        QTest::newRow("text") << value(R"("Caja")") << Outcome::schemaError << 0 << QString();
        // A port of the wrong type throws, where a null or missing port would read as nothing.
        QTest::newRow("port as text") << value(R"({"printer_name":"Caja","port":"9100"})") << Outcome::schemaError
                                      << 0 << QString();
        QTest::newRow("not json") << value(R"({"printer_name":"Caja")") << Outcome::formatError << 0 << QString();
    }
    void readRules() {
        QFETCH(std::optional<QString>, stored);
        QFETCH(Outcome, outcome);
        QFETCH(int, port);
        QFETCH(QString, printer);
        test::InMemorySecureStore secure;
        // For the absent row the store stays empty, so the read meets a key that is not there.
        if (stored) secure.values.insert(WindowsBridgeStore::kKey, *stored);
        WindowsBridgeStore store(secure);
        switch (outcome) {
        case Outcome::share:
            // Port and printer matter for this outcome alone; the other rows fill them with 0 and
            // an empty name.
            QCOMPARE(test::await(store.read()), std::optional<WindowsBridgeStore::Share>({port, printer}));
            break;
        case Outcome::none:
            QCOMPARE(test::await(store.read()), std::optional<WindowsBridgeStore::Share>());
            break;
        case Outcome::formatError:
            QVERIFY_THROWS_EXCEPTION(FormatError, test::await(store.read()));
            break;
        case Outcome::schemaError:
            QVERIFY_THROWS_EXCEPTION(SchemaError, test::await(store.read()));
            break;
        }
        // Reading never changes what is stored.
        QCOMPARE(secure.values.value(WindowsBridgeStore::kKey), stored.value_or(QString()));
    }

    // Without this distinction an unreachable store would look like a printer that was never
    // shared.
    void unreachableStoreIsAnErrorNotNothing() {
        test::InMemorySecureStore secure;
        secure.unavailable = true;
        WindowsBridgeStore store(secure);
        QVERIFY_THROWS_EXCEPTION(SecureStoreError, test::await(store.read()));
    }
};

QTEST_GUILESS_MAIN(TestWindowsBridgeStore)
#include "tst_windows_bridge_store.moc"
