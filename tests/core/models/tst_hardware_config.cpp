#include <QTest>

#include "core/models/hardware_config.h"
#include "core/utils/errors.h"

using namespace vireo;

namespace {

Json minimalPrinter() {
    return Json::parse(R"({"id": 5, "center_id": 1, "name": "Barra", "function": "barra", "host": "10.0.0.9",
        "port": 9100, "width_mm": 58, "drawer_enabled": false, "cut_enabled": true, "profile": "termica_logo"})");
}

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
    return Json{{"data", data}};
}

}  // namespace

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
        QVERIFY(!t.isActive);
        QVERIFY(!t.header1);

        QCOMPARE(c.endpointFor(5), (PrinterEndpoint{QStringLiteral("10.0.0.9"), 9100}));
        QVERIFY(!c.endpointFor(6));
    }

    // Each row changes one value of the document (a JSON pointer) and states
    // what the parse must give.
    void variations_data() {
        QTest::addColumn<QString>("pointer");
        QTest::addColumn<QString>("value");  // JSON text; empty = remove the key
        QTest::addColumn<QString>("outcome");  // "ok:<check>" or the error type
        QTest::newRow("unknown function is caja") << "/data/printers/0/function" << R"("terraza")" << "ok:caja";
        QTest::newRow("unknown profile is termica") << "/data/printers/0/profile" << R"("laser")" << "ok:termica";
        QTest::newRow("paused printer") << "/data/printers/0/paused_at" << R"("2026-12-01T09:00:00Z")"
                                        << "ok:paused";
        QTest::newRow("overrides as object") << "/data/print_settings/register_overrides" << R"({"3": 7})"
                                             << "ok:override3to7";
        QTest::newRow("overrides as empty list") << "/data/print_settings/register_overrides" << "[]"
                                                 << "ok:nooverrides";
        QTest::newRow("overrides as list") << "/data/print_settings/register_overrides" << "[1, 2]"
                                           << "ok:nooverrides";
        QTest::newRow("receipt type") << "/data/templates/0/document_type" << R"("receipt")" << "ok:receipt";
        QTest::newRow("other type is ticket") << "/data/templates/0/document_type" << R"("invoice")" << "ok:ticket";
        QTest::newRow("unknown media is 80") << "/data/templates/0/media" << R"("a4")" << "ok:thermal80";
        QTest::newRow("copies null") << "/data/templates/0/copies" << "null" << "ok:onecopy";
        QTest::newRow("receipt copies only") << "/data/templates/0/copies" << R"({"receipt": 2})"
                                             << "ok:receipt2";
        QTest::newRow("generation 0") << "/data/generation" << "0" << "ok:cfg0";
        QTest::newRow("no min_agent_version") << "/data/min_agent_version" << "" << "SchemaError";
        QTest::newRow("no center id") << "/data/center/id" << "" << "SchemaError";
        QTest::newRow("no data") << "/data" << "" << "SchemaError";
        QTest::newRow("generation as float") << "/data/generation" << "12.0" << "SchemaError";
        QTest::newRow("generation as text") << "/data/generation" << R"("12")" << "SchemaError";
        QTest::newRow("printers not a list") << "/data/printers" << "{}" << "SchemaError";
        QTest::newRow("printer without host") << "/data/printers/0/host" << "" << "SchemaError";
        QTest::newRow("port as text") << "/data/printers/0/port" << R"("9100")" << "SchemaError";
        QTest::newRow("columns null is default") << "/data/printers/0/columns" << "null" << "ok:caja42";
        QTest::newRow("paused_at not a date") << "/data/printers/0/paused_at" << R"("ayer")" << "FormatError";
        QTest::newRow("override key not a number") << "/data/print_settings/register_overrides"
                                                   << R"({"caja": 7})" << "SchemaError";
        QTest::newRow("override value not an integer") << "/data/print_settings/register_overrides"
                                                       << R"({"3": "7"})" << "SchemaError";
        QTest::newRow("served_by element without id") << "/data/printers/0/served_by" << R"([{}])"
                                                      << "SchemaError";
        QTest::newRow("printer id list with text") << "/data/printer_ids" << R"(["5"])" << "SchemaError";
    }
    void variations() {
        QFETCH(QString, pointer);
        QFETCH(QString, value);
        QFETCH(QString, outcome);
        Json doc = document();
        const Json::json_pointer where(pointer.toStdString());
        if (value.isEmpty()) {
            doc[where.parent_pointer()].erase(where.back());
        } else {
            doc[where] = Json::parse(value.toStdString());
        }
        if (outcome == QLatin1String("SchemaError")) {
            QVERIFY_THROWS_EXCEPTION(SchemaError, HardwareConfig::fromJson(doc));
            return;
        }
        if (outcome == QLatin1String("FormatError")) {
            QVERIFY_THROWS_EXCEPTION(FormatError, HardwareConfig::fromJson(doc));
            return;
        }
        const HardwareConfig c = HardwareConfig::fromJson(doc);
        const QString check = outcome.mid(3);
        const Printer& p = c.printers.at(0);
        const PrintTemplate& t = c.templates.at(0);
        if (check == QLatin1String("caja")) QCOMPARE(p.function, PrinterFunction::caja);
        if (check == QLatin1String("termica")) QCOMPARE(p.profile, PrinterProfile::termica);
        if (check == QLatin1String("paused")) {
            QVERIFY(p.pausedAt);
            QCOMPARE(p.pausedAt->toIsoString(), QStringLiteral("2026-12-01T09:00:00.000Z"));
        }
        if (check == QLatin1String("override3to7")) {
            QCOMPARE(c.printSettings.registerOverrides, (QMap<qint64, qint64>{{3, 7}}));
        }
        if (check == QLatin1String("nooverrides")) QVERIFY(c.printSettings.registerOverrides.isEmpty());
        if (check == QLatin1String("receipt")) QCOMPARE(t.documentType, TemplateDocumentType::receipt);
        if (check == QLatin1String("ticket")) QCOMPARE(t.documentType, TemplateDocumentType::ticket);
        if (check == QLatin1String("thermal80")) QCOMPARE(t.media, TemplateMedia::thermal80);
        if (check == QLatin1String("onecopy")) {
            QCOMPARE(t.ticketCopies, 1);
            QCOMPARE(t.receiptCopies, 1);
        }
        if (check == QLatin1String("receipt2")) {
            QCOMPARE(t.ticketCopies, 1);
            QCOMPARE(t.receiptCopies, 2);
        }
        if (check == QLatin1String("cfg0")) QCOMPARE(c.etag(), QStringLiteral("cfg-0"));
        if (check == QLatin1String("caja42")) QCOMPARE(p.columns, 42);
    }
};

QTEST_GUILESS_MAIN(TestHardwareConfig)
#include "tst_hardware_config.moc"
