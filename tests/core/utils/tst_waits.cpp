/*
 * Drives the coroutine waits to their end with test::await, while timers on the same event loop
 * emit, destroy the sender or do nothing. The results tell a wait that was satisfied from one that
 * ended for another reason. Deadlines are real time, so each row leaves a wide margin between the
 * event it expects and the deadline.
 */
#include <QTest>
#include <QTimer>

#include <memory>

#include "core/utils/waits.h"
#include "support/await.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

class Counter final : public QObject {
    Q_OBJECT
public:
    int value = 0;
    // The value is raised before the signal goes out, so a condition checked in response to it
    // already sees the new count.
    void bump() {
        ++value;
        Q_EMIT changed(value);
    }
Q_SIGNALS:
    void changed(int value);
};

}  // namespace

class TestWaits final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // What ends a wait for one signal, and what the waiter is told.
    void nextSignal_data() {
        QTest::addColumn<int>("emitAfterMs");   // negative: never
        QTest::addColumn<int>("destroyAfterMs");  // negative: never
        QTest::addColumn<bool>("expected");
        QTest::newRow("the signal before the deadline") << 10 << -1 << true;
        QTest::newRow("the deadline first") << -1 << -1 << false;
        QTest::newRow("the sender destroyed") << -1 << 10 << false;
    }
    void nextSignal() {
        QFETCH(int, emitAfterMs);
        QFETCH(int, destroyAfterMs);
        QFETCH(bool, expected);
        auto* counter = new Counter;
        if (emitAfterMs >= 0) QTimer::singleShot(emitAfterMs, counter, &Counter::bump);
        // The counter is also the timer's context object, so a shot still pending when it is
        // destroyed is dropped.
        if (destroyAfterMs >= 0) QTimer::singleShot(destroyAfterMs, counter, [counter] { delete counter; });
        QElapsedTimer clock;
        clock.start();
        // With an emission at 10 ms the deadline is 5000 ms, so finishing under 3000 ms shows that
        // the signal ended the wait. The other rows get 100 ms.
        const bool happened =
            test::await(vireo::nextSignal(counter, &Counter::changed, QDeadlineTimer(emitAfterMs >= 0 ? 5000 : 100)));
        QCOMPARE(happened, expected);
        QVERIFY(clock.elapsed() < 3000);
        // In the destroying row the timer deletes the counter, so deleting it here too would free
        // it twice.
        if (destroyAfterMs < 0) delete counter;
    }

    // The waiter may delete the sender once woken: it runs after the
    // emission, not inside it, and a second emission reaches nobody.
    void wokenWaiterMayDeleteTheSender() {
        auto* counter = new Counter;
        // Both emissions happen in one callback, with no return to the event loop between them.
        QTimer::singleShot(0, counter, [counter] {
            counter->bump();
            counter->bump();
        });
        // The pointer is passed as a parameter because the coroutine frame keeps a copy of it,
        // while a capture would live in the lambda object.
        QVERIFY(test::await([](Counter* c) -> QCoro::Task<bool> {
            const bool woken = co_await vireo::nextSignal(c, &Counter::changed, QDeadlineTimer(5000));
            delete c;
            co_return woken;
        }(counter)));
    }

    void waitUntil_data() {
        QTest::addColumn<int>("bumps");     // emitted 10 ms apart
        QTest::addColumn<int>("target");
        QTest::addColumn<bool>("expected");
        QTest::newRow("already true: no signal needed") << 0 << 0 << true;
        // Bumps at 10, 20 and 30 ms take the value to 3, which meets the target; in the next row
        // it stops at 2 of 5 and the 300 ms run out.
        QTest::newRow("true after the third change") << 3 << 3 << true;
        QTest::newRow("never true: the deadline") << 2 << 5 << false;
    }
    void waitUntil() {
        QFETCH(int, bumps);
        QFETCH(int, target);
        QFETCH(bool, expected);
        Counter counter;
        for (int i = 1; i <= bumps; ++i) QTimer::singleShot(10 * i, &counter, &Counter::bump);
        const bool held = test::await(vireo::waitUntil(&counter, &Counter::changed,
                                                       [&counter, target] { return counter.value >= target; },
                                                       QDeadlineTimer(300)));
        QCOMPARE(held, expected);
    }

    // Whatever was queued before runs before the caller resumes.
    void nextTurnLetsQueuedWorkRunFirst() {
        bool ran = false;
        // A queued call is posted even within one thread, so the flag is still false when the
        // coroutine starts.
        QMetaObject::invokeMethod(this, [&ran] { ran = true; }, Qt::QueuedConnection);
        const bool seen = test::await([](bool& flag) -> QCoro::Task<bool> {
            co_await vireo::nextTurn();
            co_return flag;
        }(ran));
        QVERIFY(seen);
    }
};

QTEST_GUILESS_MAIN(TestWaits)
#include "tst_waits.moc"
