/*
 * Checks the JSON that a printer draft sends to the server and the rules that decide whether a
 * typed host is acceptable. Drafts are made in two ways, from scratch or from a printer parsed out
 * of server JSON, and both are compared through toJson(). The host rules are plain functions, fed
 * from one table that gives the expected answer of each for the same text. Nothing is sent over a
 * network.
 */
#include <QTest>

#include "core/models/printer.h"
#include "core/models/drafts.h"
#include "features/printers/printer_host_rules.h"

using namespace vireo;
using Draft = PrinterDraft;


namespace {

// A printer as the server sends it, every value away from the defaults.
Printer serverPrinter(bool paused, const char* profile = "termica") {
    // Carries neither "logo_enabled" nor "paused": the draft has to work these out from the
    // profile and from "paused_at".
    Json json = Json::parse(R"({"id": 12, "center_id": 1, "name": "Cocina", "function": "cocina",
        "host": "10.0.0.7", "port": 9101, "width_mm": 76, "columns": 48, "left_margin_dots": 6,
        "right_margin_dots": 8, "drawer_enabled": false, "cut_enabled": false, "footer_blank_lines": 2,
        "default_copies": 3, "active": false})");
    json["profile"] = profile;
    // A printer that is not paused lacks the key altogether, and its presence with a time is what
    // makes the draft paused.
    if (paused) json["paused_at"] = "2026-12-01T10:00:00.000Z";
    return Printer::fromJson(json);
}

// The tests compare the text itself, so the order of the keys counts as well as their values.
QString body(const Draft& draft) {
    return QString::fromStdString(draft.toJson().dump());
}

}  // namespace

class TestPrinterDraft final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void newPrinterWithNameAndHostSendsTheDefaults() {
        Draft draft;
        draft.name = QStringLiteral("Caja 1");
        draft.host = QStringLiteral("192.168.1.50");
        // The neighbouring raw strings join into one line without spaces, the compact form dump()
        // gives. Only name and host were set, so everything else here is a default of the draft,
        // such as port 9100 and one copy.
        QCOMPARE(
            body(draft),
            QStringLiteral(
                R"({"name":"Caja 1","function":"caja","host":"192.168.1.50","port":9100,)"
                R"("width_mm":80,"columns":42,"left_margin_dots":0,"right_margin_dots":0,)"
                R"("drawer_enabled":true,"cut_enabled":true,"profile":"termica",)"
                R"("logo_enabled":false,"default_copies":1,"footer_blank_lines":4,"paused":false})"));
    }

    void fromPrinterTakesEveryValue_data() {
        QTest::addColumn<bool>("paused");
        QTest::newRow("paused on the server") << true;
        QTest::newRow("not paused") << false;
    }
    void fromPrinterTakesEveryValue() {
        QFETCH(bool, paused);
        // The server's "id", "center_id" and "active" are missing on purpose, since the draft does
        // not send them back.
        Json expected = Json::parse(
            R"({"name": "Cocina", "function": "cocina", "host": "10.0.0.7", "port": 9101,
            "width_mm": 76, "columns": 48, "left_margin_dots": 6, "right_margin_dots": 8, "drawer_enabled": false,
            "cut_enabled": false, "profile": "termica", "logo_enabled": false, "default_copies": 3,
            "footer_blank_lines": 2})");
        // Added last because "paused" closes the body, and the texts would differ if it stood
        // elsewhere.
        expected["paused"] = paused;
        QCOMPARE(body(Draft::fromPrinter(serverPrinter(paused))),
                 QString::fromStdString(expected.dump()));
    }

    // The logo is no setting of its own: of the three profiles only "termica_logo" turns it on.
    void logoFollowsTheProfile_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("logo");
        QTest::newRow("text only") << QStringLiteral("solo_texto") << false;
        QTest::newRow("thermal") << QStringLiteral("termica") << false;
        QTest::newRow("thermal with logo") << QStringLiteral("termica_logo") << true;
    }
    void logoFollowsTheProfile() {
        QFETCH(QString, profile);
        QFETCH(bool, logo);
        // The temporary bytes behind constData() live until the end of this whole statement, long
        // enough for the printer to be built from them.
        const Json fromServer =
            Draft::fromPrinter(serverPrinter(false, profile.toUtf8().constData())).toJson();
        // The second way to a profile, picked on a fresh draft, has to give the same pair of
        // values as the one read from the server.
        Draft picked;
        picked.profile = printerProfileFromWire(profile);
        const Json chosen = picked.toJson();
        for (const Json& json : {fromServer, chosen}) {
            QCOMPARE(QString::fromStdString(json["profile"].get<std::string>()), profile);
            QCOMPARE(json["logo_enabled"].get<bool>(), logo);
        }
    }

    void nameAndHostAreSentTrimmed() {
        Draft draft;
        draft.name = QStringLiteral("  Caja 1\t");
        draft.host = QStringLiteral(" 10.0.0.5  ");
        QCOMPARE(draft.host, QStringLiteral(" 10.0.0.5  "));  // the form keeps what was typed
        const Json json = draft.toJson();
        QCOMPARE(json["name"].get<std::string>(), std::string("Caja 1"));
        QCOMPARE(json["host"].get<std::string>(), std::string("10.0.0.5"));
        // Asking again gives the same result, so building the JSON leaves nothing changed in the
        // draft.
        QVERIFY(draft.toJson() == json);
    }

    // A text is a valid host if it is an IPv4 address, an IPv6 address or a host name, so every
    // row that is true for an address is true for "host" too.
    void hostRules_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ipv4");
        QTest::addColumn<bool>("ipv6");
        QTest::addColumn<bool>("host");
        QTest::newRow("IPv4") << "192.168.1.50" << true << false << true;
        // A group may have up to three digits with zeros in front, and 255 is still within range.
        QTest::newRow("IPv4 with leading zeros") << "010.001.000.255" << true << false << true;
        // Four groups of digits are judged as an address alone; failing that, they are not let
        // through as a name. Three or five groups, further down, do pass as names.
        QTest::newRow("IPv4 group of 256 (no host name either)")
            << "256.1.1.1" << false << false << false;
        QTest::newRow("IPv4 group of four digits") << "10.0.0.2550" << false << false << false;
        QTest::newRow("three numbers are a host name") << "10.0.1" << false << false << true;
        QTest::newRow("five numbers are a host name") << "1.2.3.4.5" << false << false << true;
        // These are digits to Unicode, so a test for digits in general would let them in; only 0
        // to 9 count.
        QTest::newRow("digits of another script")
            << QStringLiteral("١٩٢.168.1.1") << false << false << false;
        QTest::newRow("IPv6") << "fe80::1" << false << true << true;
        QTest::newRow("IPv6 in brackets") << "[2001:db8::7]" << false << true << true;
        // Together with the next row this shows how far the IPv6 rule goes: it looks at the
        // characters and wants a colon, but does not check the structure, so a lone ":" passes.
        QTest::newRow("a letter beyond f") << "::::g" << false << false << false;
        QTest::newRow("only colons") << ":" << false << true << true;
        QTest::newRow("hex without colon is a name") << "cafe" << false << false << true;
        // Brackets are accepted as a pair, as in the row above with both, or not at all.
        QTest::newRow("one bracket") << "[fe80::1" << false << false << false;
        QTest::newRow("IPv6 zone") << "fe80::1%eth0" << false << false << false;
        QTest::newRow("IPv6 with IPv4 tail") << "::ffff:10.0.0.1" << false << false << false;
        QTest::newRow("local name") << "impresora.local" << false << false << true;
        QTest::newRow("hyphen inside") << "caja-1.bar" << false << false << true;
        QTest::newRow("underscore") << "caja_1" << false << false << false;
        QTest::newRow("trailing dot") << "caja.local." << false << false << false;
        QTest::newRow("label begins with hyphen") << "caja.-bar" << false << false << false;
        QTest::newRow("label ends with hyphen") << "caja-" << false << false << false;
        QTest::newRow("empty label") << "caja..bar" << false << false << false;
        QTest::newRow("letter outside ASCII") << QStringLiteral("cañón") << false << false << false;
        // A pattern whose end mark also matches before a closing line break would accept this one
        // and the next.
        QTest::newRow("final line break") << "caja.local\n" << false << false << false;
        QTest::newRow("IPv4 with final line break") << "10.0.0.1\n" << false << false << false;
        // The rules do not trim; in a draft that happens in toJson(), so a form has to trim before
        // it asks them.
        QTest::newRow("surrounding space") << " 10.0.0.1" << false << false << false;
        QTest::newRow("empty") << "" << false << false << false;
    }
    // The three answers are compared separately, so a failing row shows which rule changed.
    void hostRules() {
        QFETCH(QString, text);
        QFETCH(bool, ipv4);
        QFETCH(bool, ipv6);
        QFETCH(bool, host);
        QCOMPARE(printers::isValidIpv4(text), ipv4);
        QCOMPARE(printers::isValidIpv6(text), ipv6);
        QCOMPARE(printers::isValidHost(text), host);
    }
};

// No widgets are involved, so a core application is enough and the tests run without a display.
QTEST_GUILESS_MAIN(TestPrinterDraft)
#include "tst_printer_draft.moc"
