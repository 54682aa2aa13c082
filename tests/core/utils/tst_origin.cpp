/*
 * Checks how a typed server address becomes a stored origin and a hardware base URL, and what
 * generated ids look like. In each row the expected base is the normalised origin followed by
 * ":8443", so both functions have to clean the text alike.
 */
#include <QTest>

#include "core/utils/ids.h"
#include "core/utils/origin.h"

using namespace vireo;

class TestOrigin final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalize_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("base");
        QTest::newRow("port and path dropped") << "https://tpv.example.com:9000/app/"
                                               << "https://tpv.example.com" << "https://tpv.example.com:8443";
        QTest::newRow("blanks and slashes") << "  http://192.168.1.20///  " << "http://192.168.1.20"
                                            << "http://192.168.1.20:8443";
        QTest::newRow("user and query dropped") << "https://ana:pw@tpv.local/x?y=1" << "https://tpv.local"
                                                << "https://tpv.local:8443";
        QTest::newRow("host lower-cased") << "HTTPS://TPV.Example.COM" << "https://tpv.example.com"
                                          << "https://tpv.example.com:8443";
        // Without a scheme only the blanks and slashes at the ends go. The typed port stays, so
        // the base ends up with two.
        QTest::newRow("no scheme kept as typed") << " tpv.local:9000/ " << "tpv.local:9000"
                                                 << "tpv.local:9000:8443";
        QTest::newRow("bare word") << "tpv" << "tpv" << "tpv:8443";
        // The brackets must survive, or the address's own colons would run into the port added
        // after them.
        QTest::newRow("ipv6 keeps brackets") << "http://[::1]:80/" << "http://[::1]" << "http://[::1]:8443";
        QTest::newRow("empty") << "   " << "" << ":8443";
        QTest::newRow("slash after a blank") << "http://tpv.local /" << "http://tpv.local"
                                             << "http://tpv.local:8443";
        // Trimming has to repeat until nothing changes: "tpv.local/ /" loses a slash, then a
        // blank, then another slash. One pass of each would leave "tpv.local/ ".
        QTest::newRow("blank after a slash, not a URI") << "tpv.local/ /" << "tpv.local" << "tpv.local:8443";
        // The invalid byte becomes the replacement character on decoding. The control character
        // \x1f does not count as a blank and stays, while the line breaks around it go.
        QTest::newRow("line break before a slash, not UTF-8")
            << QString::fromUtf8("\n\xdb\x1f\n/") << QString::fromUtf8("\xef\xbf\xbd\x1f")
            << QString::fromUtf8("\xef\xbf\xbd\x1f:8443");
    }
    void normalize() {
        QFETCH(QString, typed);
        QFETCH(QString, origin);
        QFETCH(QString, base);
        QCOMPARE(normalizeOrigin(typed), origin);
        QCOMPARE(hardwareBaseUrl(typed), base);
        // A stored origin is normalised again at every start.
        QCOMPARE(normalizeOrigin(origin), origin);
    }

    void idsAreFreshUuids() {
        // The fixed 4 is the UUID version (random), and 8, 9, a or b opening the fourth group is
        // the variant. Upper case and surrounding braces do not match.
        static const QRegularExpression uuid(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
        const QString a = newRequestId();
        QVERIFY2(uuid.match(a).hasMatch(), qPrintable(a));
        QVERIFY(a != newRequestId());
        const QString event = newEventId(QStringLiteral("recover"));
        QVERIFY(event.startsWith(QStringLiteral("recover-")));
        // Position 8 is just past "recover-", seven letters and a dash.
        QVERIFY2(uuid.match(event.mid(8)).hasMatch(), qPrintable(event));
    }
};

QTEST_GUILESS_MAIN(TestOrigin)
#include "tst_origin.moc"
