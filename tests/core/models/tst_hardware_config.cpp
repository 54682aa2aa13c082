/*
 * Checks how HardwareConfig::fromJson reads a configuration document: which keys have defaults,
 * which odd values are tolerated and which are refused with an exception. One small valid document
 * is the base of it all. The first test pins what that document reads as; the second is a table
 * whose rows each alter one place in a fresh copy and hand the result to a stored Check. A Check
 * either expects a given exception type or reads the base document again, applies a small edit to
 * it and compares whole configurations, so its verdict leans on the values pinned by the first
 * test.
 */
#include <QTest>

#include <functional>

#include "core/models/hardware_config.h"
#include "core/utils/errors.h"

using namespace vireo;

namespace {

// Leaves out the optional keys, such as columns and paused_at, so that the defaults show and table
// rows can add them.
Json minimalPrinter() {
    return Json::parse(R"({"id": 5, "center_id": 1, "name": "Barra", "function": "barra", "host": "10.0.0.9",
        "port": 9100, "width_mm": 58, "drawer_enabled": false, "cut_enabled": true, "profile": "termica_logo"})");
}

// The rows address this structure by path, so moving a key or reordering an array here changes
// what they test. The printer's id 5 matches the one entry of printer_ids.
Json document() {
    Json data = Json::parse(R"({
        "agent": {"id": 7, "name": "Caja principal"},
        "center": {"id": 1, "name": "Bar La Plaça", "logo_available": true},
        "templates": [{"id": 3, "name": "Ticket", "document_type": "ticket", "media": "thermal_58"}],
        "print_settings": {"id": 1, "center_id": 1},
        "cash_registers": [{"id": 1, "name": "Caja 1"}],
        "printer_ids": [5],
        "generation": 12,
        "min_agent_version": "1.0.0"})");
    data["printers"] = Json::array({minimalPrinter()});
    // The outer braces give an object with the single key "data"; removing that key leaves an
    // empty object, which the "no data" row uses.
    return Json{{"data", data}};
}

// What reading a changed document must give; called with that document.
using Check = std::function<void(const Json& changed)>;

template <typename ExpectedError>
Check refusedAs() {
    // A failed check macro returns from this lambda only, not from the test function that called
    // it. An exception of an unrelated type fails the row too.
    return [](const Json& changed) { QVERIFY_THROWS_EXCEPTION(ExpectedError, HardwareConfig::fromJson(changed)); };
}

// Turns the unchanged document's configuration into what the changed one must read as.
using Change = void (*)(HardwareConfig& expected);
// A further look at the text forms the agent derives from what it read.
using TextCheck = void (*)(const HardwareConfig& read);

// The whole configuration is compared, so a change must reach its own field
// and nothing else; the parts first, so that a failure names the part.
Check readsAsTheDocumentWith(Change change, TextCheck textCheck = nullptr) {
    // Both pointers are captured by value because the lambda sits in the data table and runs long
    // after this function has returned.
    return [change, textCheck](const Json& changed) {
        const HardwareConfig read = HardwareConfig::fromJson(changed);
        // Parsed anew on each call, so an edit made for one row can't leak into the next.
        HardwareConfig expected = HardwareConfig::fromJson(document());
        change(expected);
        QVERIFY2(read.printers == expected.printers, "printers");
        QVERIFY2(read.templates == expected.templates, "templates");
        QVERIFY2(read.printSettings == expected.printSettings, "print settings");
        QCOMPARE(read.generation, expected.generation);
        QVERIFY2(read == expected, "agent, centre, cash registers or printer ids");
        if (textCheck) textCheck(read);
    };
}

void functionCaja(HardwareConfig& c) { c.printers[0].function = PrinterFunction::caja; }
void profileTermica(HardwareConfig& c) { c.printers[0].profile = PrinterProfile::termica; }
void pausedOnTheFirstAtNine(HardwareConfig& c) {
    // Has to be the same instant as the text in the "paused printer" row, hence the explicit UTC:
    // a local time would shift it by the machine's offset.
    c.printers[0].pausedAt = DateTime::fromQDateTime(QDateTime(QDate(2026, 12, 1), QTime(9, 0), Qt::UTC));
}
void pausedAtWrittenInUtc(const HardwareConfig& c) {
    // Returns early when the value is absent, so the next line never dereferences an empty one.
    QVERIFY(c.printers.at(0).pausedAt);
    // The input text had no fraction of a second; the written form has three digits of it.
    QCOMPARE(c.printers.at(0).pausedAt->toIsoString(), QStringLiteral("2026-12-01T09:00:00.000Z"));
}
// Equal to the value the base document already reads as, so this edit changes nothing: the row
// shows that null acts like a missing key.
void fortyTwoColumns(HardwareConfig& c) { c.printers[0].columns = 42; }
void registerThreeToPrinterSeven(HardwareConfig& c) { c.printSettings.registerOverrides = {{3, 7}}; }
void noOverrides(HardwareConfig& c) { c.printSettings.registerOverrides.clear(); }
void templateForReceipts(HardwareConfig& c) { c.templates[0].documentType = TemplateDocumentType::receipt; }
void templateForTickets(HardwareConfig& c) { c.templates[0].documentType = TemplateDocumentType::ticket; }
void templateOn80mm(HardwareConfig& c) { c.templates[0].media = TemplateMedia::thermal80; }
void oneCopyOfEach(HardwareConfig& c) {
    c.templates[0].ticketCopies = 1;
    c.templates[0].receiptCopies = 1;
}
void twoReceiptCopies(HardwareConfig& c) {
    c.templates[0].ticketCopies = 1;
    c.templates[0].receiptCopies = 2;
}
void generationZero(HardwareConfig& c) { c.generation = 0; }
void etagOfGenerationZero(const HardwareConfig& c) { QCOMPARE(c.etag(), QStringLiteral("cfg-0")); }

}  // namespace

// Needed for a Check to travel through the test table, and placed outside the unnamed namespace
// because the macro specialises a Qt template at global scope.
Q_DECLARE_METATYPE(Check)

class TestHardwareConfig final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void defaultsOfOptionalKeys() {
        const HardwareConfig c = HardwareConfig::fromJson(document());
        QCOMPARE(c.agentName, QStringLiteral("Caja principal"));
        QCOMPARE(c.centerName, QStringLiteral("Bar La Plaça"));
        QCOMPARE(c.generation, 12);
        QCOMPARE(c.etag(), QStringLiteral("cfg-12"));
        QCOMPARE(c.printerIds, QList<qint64>{5});

        const Printer& p = c.printers.at(0);
        QCOMPARE(p.function, PrinterFunction::barra);
        QCOMPARE(p.profile, PrinterProfile::termicaLogo);
        // The default holds although the printer is 58 mm wide: the width does not lower it.
        QCOMPARE(p.columns, 42);
        QCOMPARE(p.leftMarginDots, 0);
        QCOMPARE(p.rightMarginDots, 0);
        QCOMPARE(p.footerBlankLines, 0);
        QCOMPARE(p.defaultCopies, 1);
        QVERIFY(p.active);
        QVERIFY(!p.pausedAt);

        const PrintSettings& s = c.printSettings;
        QCOMPARE(s.defaultChannel, QStringLiteral("papel"));
        QCOMPARE(s.partialReceipt, PartialReceiptPolicy::ask);
        QCOMPARE(s.locale, QStringLiteral("es"));
        QVERIFY(s.drawerOnCash);
        QVERIFY(!s.drawerOnCard);
        QVERIFY(!s.defaultPrinterId);
        QVERIFY(s.registerOverrides.isEmpty());

        const PrintTemplate& t = c.templates.at(0);
        QCOMPARE(t.media, TemplateMedia::thermal58);
        QCOMPARE(t.ticketCopies, 1);
        QCOMPARE(t.receiptCopies, 1);
        // Opposite default to the printer's: with no key given, a printer is active and a template
        // is not.
        QVERIFY(!t.isActive);
        QVERIFY(!t.header1);

        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(c.endpointFor(5), (PrinterEndpoint{QStringLiteral("10.0.0.9"), 9100}));
        QVERIFY(!c.endpointFor(6));
    }

    // Each row changes one value of the document (a JSON pointer) and states
    // what reading it must give.
    void variations_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("value");  // JSON text; empty = remove the key
        QTest::addColumn<Check>("check");
        QTest::newRow("unknown function is caja") << "/data/printers/0/function" << R"("terraza")"
                                                  << readsAsTheDocumentWith(&functionCaja);
        QTest::newRow("unknown profile is termica") << "/data/printers/0/profile" << R"("laser")"
                                                    << readsAsTheDocumentWith(&profileTermica);
        QTest::newRow("paused printer") << "/data/printers/0/paused_at" << R"("2026-12-01T09:00:00Z")"
                                        << readsAsTheDocumentWith(&pausedOnTheFirstAtNine, &pausedAtWrittenInUtc);
        QTest::newRow("overrides as object") << "/data/print_settings/register_overrides" << R"({"3": 7})"
                                             << readsAsTheDocumentWith(&registerThreeToPrinterSeven);
        QTest::newRow("overrides as empty list") << "/data/print_settings/register_overrides" << "[]"
                                                 << readsAsTheDocumentWith(&noOverrides);
        // A list is read as no overrides even when it has elements, whereas an object with a bad
        // key or value is refused further down.
        QTest::newRow("overrides as list") << "/data/print_settings/register_overrides" << "[1, 2]"
                                           << readsAsTheDocumentWith(&noOverrides);
        QTest::newRow("receipt type") << "/data/templates/0/document_type" << R"("receipt")"
                                      << readsAsTheDocumentWith(&templateForReceipts);
        QTest::newRow("other type is ticket") << "/data/templates/0/document_type" << R"("invoice")"
                                              << readsAsTheDocumentWith(&templateForTickets);
        QTest::newRow("unknown media is 80") << "/data/templates/0/media" << R"("a4")"
                                             << readsAsTheDocumentWith(&templateOn80mm);
        QTest::newRow("copies null") << "/data/templates/0/copies" << "null"
                                     << readsAsTheDocumentWith(&oneCopyOfEach);
        // Each count falls back on its own: receipt becomes 2 while the absent ticket stays at 1.
        QTest::newRow("receipt copies only") << "/data/templates/0/copies" << R"({"receipt": 2})"
                                             << readsAsTheDocumentWith(&twoReceiptCopies);
        // Zero is a valid generation and must not be taken for a missing one.
        QTest::newRow("generation 0") << "/data/generation" << "0"
                                      << readsAsTheDocumentWith(&generationZero, &etagOfGenerationZero);
        QTest::newRow("no min_agent_version") << "/data/min_agent_version" << "" << refusedAs<SchemaError>();
        QTest::newRow("no center id") << "/data/center/id" << "" << refusedAs<SchemaError>();
        QTest::newRow("no data") << "/data" << "" << refusedAs<SchemaError>();
        // JSON parsing keeps 12.0 as a floating-point number, so it is refused although its value
        // is whole.
        QTest::newRow("generation as float") << "/data/generation" << "12.0" << refusedAs<SchemaError>();
        QTest::newRow("generation as text") << "/data/generation" << R"("12")" << refusedAs<SchemaError>();
        QTest::newRow("printers not a list") << "/data/printers" << "{}" << refusedAs<SchemaError>();
        QTest::newRow("printer without host") << "/data/printers/0/host" << "" << refusedAs<SchemaError>();
        QTest::newRow("port as text") << "/data/printers/0/port" << R"("9100")" << refusedAs<SchemaError>();
        QTest::newRow("columns null is default") << "/data/printers/0/columns" << "null"
                                                 << readsAsTheDocumentWith(&fortyTwoColumns);
        // The value has the right JSON type but unreadable content, hence a different exception
        // from the rows around it.
        QTest::newRow("paused_at not a date") << "/data/printers/0/paused_at" << R"("ayer")"
                                              << refusedAs<FormatError>();
        QTest::newRow("override key not a number") << "/data/print_settings/register_overrides"
                                                   << R"({"caja": 7})" << refusedAs<SchemaError>();
        QTest::newRow("override value not an integer") << "/data/print_settings/register_overrides"
                                                       << R"({"3": "7"})" << refusedAs<SchemaError>();
        QTest::newRow("served_by element without id") << "/data/printers/0/served_by" << R"([{}])"
                                                      << refusedAs<SchemaError>();
        QTest::newRow("printer id list with text") << "/data/printer_ids" << R"(["5"])" << refusedAs<SchemaError>();
    }
    void variations() {
        QFETCH(QString, pointer);
        QFETCH(QString, value);
        QFETCH(Check, check);
        Json doc = document();
        const Json::json_pointer where(pointer.toStdString());
        // Erasing works on the container, so "/data/center/id" is split into "/data/center" and
        // the key "id". A path to remove must therefore end in an object key, not an array index.
        if (value.isEmpty()) {
            doc[where.parent_pointer()].erase(where.back());
        } else {
            // Assigning through a pointer also creates a last key that is absent, as with
            // paused_at or copies. The value is parsed as JSON, so text needs its own quotes:
            // "9100" in quotes is a string, without them a number.
            doc[where] = Json::parse(value.toStdString());
        }
        check(doc);
    }
};

QTEST_GUILESS_MAIN(TestHardwareConfig)
#include "tst_hardware_config.moc"
