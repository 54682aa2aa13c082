/*
 * Checks which addresses may use the shared printer and how the text listing additional networks
 * is read. sourceAllowed is tried against two fixed local networks plus the extra ones of each
 * row, with loopback admitted by a flag of its own. parseSubnets is checked for both of its
 * results, the subnets it understood and the pieces it did not.
 */
#include <QTest>

#include "core/services/bridge_sources.h"

using namespace vireo;

Q_DECLARE_METATYPE(QList<vireo::Subnet>)

namespace {

Subnet net(const char* address, int prefix) { return {QHostAddress(QString::fromLatin1(address)), prefix}; }

}  // namespace

// Who may print through the shared printer.
class TestBridgeSources final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void sourceAllowed_data() {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<QList<Subnet>>("extra");
        QTest::addColumn<bool>("expected");
        const QList<Subnet> none;
        QTest::newRow("this computer") << QStringLiteral("127.0.0.1") << none << true;
        QTest::newRow("a device of the shop's network") << QStringLiteral("192.168.1.57") << none << true;
        QTest::newRow("the shop's network, its last address") << QStringLiteral("192.168.1.255") << none << true;
        QTest::newRow("the second network card's network") << QStringLiteral("10.20.0.9") << none << true;
        // The third number differs, and it lies within the 24 bits compared: 192.168.2 is not
        // 192.168.1.
        QTest::newRow("next door's network") << QStringLiteral("192.168.2.57") << none << false;
        QTest::newRow("the internet") << QStringLiteral("203.0.113.9") << none << false;
        QTest::newRow("a routed network the technician added")
            << QStringLiteral("172.16.40.3") << QList<Subnet>{net("172.16.0.0", 16)} << true;
        QTest::newRow("one host the technician added") << QStringLiteral("172.17.0.4") << QList<Subnet>{net("172.17.0.4", 32)} << true;
        QTest::newRow("beside that host") << QStringLiteral("172.17.0.5") << QList<Subnet>{net("172.17.0.4", 32)} << false;
        // An empty string makes a null QHostAddress, which must be refused even with loopback
        // admitted.
        QTest::newRow("no address") << QString() << none << false;
    }
    void sourceAllowed() {
        QFETCH(QString, peer);
        QFETCH(QList<Subnet>, extra);
        QFETCH(bool, expected);
        const QList<Subnet> local{net("192.168.1.10", 24), net("10.20.0.2", 16)};
        QCOMPARE(vireo::sourceAllowed(QHostAddress(peer), true, local, extra), expected);
    }

    void loopbackCanBeLeftOut() {
        // With the flag off, loopback is not admitted by itself, but an explicit entry still lets
        // one such address in.
        QVERIFY(!vireo::sourceAllowed(QHostAddress(QStringLiteral("127.0.0.1")), false, {}, {}));
        QVERIFY(vireo::sourceAllowed(QHostAddress(QStringLiteral("127.0.0.7")), false, {},
                                     {net("127.0.0.7", 32)}));
    }

    void parseSubnets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<Subnet>>("subnets");
        QTest::addColumn<QStringList>("invalid");
        QTest::newRow("nothing") << QString() << QList<Subnet>{} << QStringList{};
        // An address without a prefix becomes a /32. The outer spaces and the comma followed by a
        // space must not produce empty entries.
        QTest::newRow("a network and a host, commas and spaces")
            << QStringLiteral(" 10.8.0.0/16, 192.168.50.7 ") << QList<Subnet>{net("10.8.0.0", 16), net("192.168.50.7", 32)}
            << QStringList{};
        QTest::newRow("semicolons") << QStringLiteral("10.1.0.0/24;10.2.0.0/24")
                                    << QList<Subnet>{net("10.1.0.0", 24), net("10.2.0.0", 24)} << QStringList{};
        // The four rejected pieces are a prefix above 32, a host name, a prefix that is no number
        // and an IPv6 address. They are expected in the order of the text, and the valid entry
        // after them is still read.
        QTest::newRow("what is not read is named, the rest kept")
            << QStringLiteral("10.0.0.0/33 caja.local 10.3.0.0/x fe80::1 10.4.0.0/8")
            << QList<Subnet>{net("10.4.0.0", 8)}
            << QStringList{QStringLiteral("10.0.0.0/33"), QStringLiteral("caja.local"), QStringLiteral("10.3.0.0/x"),
                           QStringLiteral("fe80::1")};
    }
    void parseSubnets() {
        QFETCH(QString, text);
        QFETCH(QList<Subnet>, subnets);
        QFETCH(QStringList, invalid);
        const ParsedSubnets parsed = vireo::parseSubnets(text);
        QCOMPARE(parsed.subnets, subnets);
        QCOMPARE(parsed.invalid, invalid);
    }
};

QTEST_GUILESS_MAIN(TestBridgeSources)
#include "tst_bridge_sources.moc"
