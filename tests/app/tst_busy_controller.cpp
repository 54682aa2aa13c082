/*
 * Runs coroutines through BusyController::busy() and checks that the counter rises while each one
 * is pending, falls when it ends, whether by value or by exception, and that the result or the
 * error still reaches whoever awaits it.
 */
#include <QCoroTimer>
#include <QTest>

#include "app/busy_controller.h"
#include "core/utils/errors.h"
#include "support/await.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

QCoro::Task<int> later(int value) {
    co_await QCoro::sleepFor(30ms);
    co_return value;
}

QCoro::Task<void> failing() {
    co_await QCoro::sleepFor(10ms);
    throw IoError(QStringLiteral("disco lleno"));
}

}  // namespace

class TestBusyController final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void countsOverlappingOperations() {
        BusyController busy;
        busy.pop();
        QCOMPARE(busy.state(), 0);  // never below zero
        QList<int> seen;
        connect(&busy, &BusyController::stateChanged, this, [&] { seen << busy.state(); });
        auto first = busy.busy(later(1));
        auto second = busy.busy(later(2));
        QCOMPARE(busy.state(), 2);
        QCOMPARE(test::await(std::move(first)), 1);
        QCOMPARE(test::await(std::move(second)), 2);
        QCOMPARE(busy.state(), 0);
        // Both operations are started before either is awaited, so the count climbs to 2 first;
        // the 30 ms sleeps then end one at a time. The pop at zero came before the connection and
        // is not in the list.
        QCOMPARE(seen, (QList<int>{1, 2, 1, 0}));
    }

    void failureLowersTheCounterAndReachesTheCaller() {
        BusyController busy;
        try {
            test::await(busy.busy(failing()));
            QFAIL("the failure was swallowed");
        } catch (const IoError& e) {
            QCOMPARE(e.message(), QStringLiteral("disco lleno"));
        }
        QCOMPARE(busy.state(), 0);
    }
};

QTEST_GUILESS_MAIN(TestBusyController)
#include "tst_busy_controller.moc"
