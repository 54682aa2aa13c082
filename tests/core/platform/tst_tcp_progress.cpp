#include <QTest>

#include "core/platform/tcp_progress.h"

using namespace vireo;

// When a ticket counts as acknowledged by the printer, from what Windows'
// TCP_INFO says of the connection (Wine does not answer the query, so the
// decision is checked from recorded counters).
class TestTcpProgress final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void unacknowledgedFrom_data() {
        QTest::addColumn<quint64>("bytesOut");
        QTest::addColumn<quint64>("bytesRetransmitted");
        QTest::addColumn<quint64>("bytesInFlight");
        QTest::addColumn<qint64>("written");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("every byte sent and acknowledged") << 600ull << 0ull << 0ull << 600ll << 0ll;
        QTest::newRow("the last segment still in flight") << 600ull << 0ull << 88ull << 600ll << 88ll;
        // A printer busy with a large logo stops reading: most of the ticket
        // waits on this computer, nothing is in flight.
        QTest::newRow("a zero window: queued here, nothing in flight") << 4380ull << 0ull << 0ull << 65536ll << 61156ll;
        QTest::newRow("retransmissions are not bytes sent twice") << 1800ull << 1200ull << 0ull << 600ll << 0ll;
        QTest::newRow("retransmitted, and part still queued") << 1200ull << 600ull << 0ull << 1000ll << 400ll;
        QTest::newRow("queued and in flight add up") << 1000ull << 0ull << 500ull << 3000ll << 2500ll;
        QTest::newRow("counters that make no sense count nothing as sent") << 100ull << 200ull << 0ull << 100ll << 100ll;
        QTest::newRow("nothing written") << 0ull << 0ull << 0ull << 0ll << 0ll;
    }
    void unacknowledgedFrom() {
        QFETCH(quint64, bytesOut);
        QFETCH(quint64, bytesRetransmitted);
        QFETCH(quint64, bytesInFlight);
        QFETCH(qint64, written);
        QFETCH(qint64, expected);
        QCOMPARE(qint64(vireo::unacknowledgedFrom(TcpSendCounters{bytesOut, bytesRetransmitted, bytesInFlight}, written)),
                 expected);
    }
};

QTEST_GUILESS_MAIN(TestTcpProgress)
#include "tst_tcp_progress.moc"
