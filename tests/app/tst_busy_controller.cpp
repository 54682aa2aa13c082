/*
 * Checks the counter of work in progress: an action handed to busy() raises it by one while it
 * runs and lowers it at its end, and the caller gets the action's value or exception. The actions
 * are coroutines that sleep a few milliseconds, so they are still waiting when a test reads or
 * destroys the counter; test::await then runs the returned task to its end.
 */
#include <QCoroTimer>
#include <QTest>

#include <memory>
#include <optional>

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

QCoro::Task<int> failingLater() {
    co_await QCoro::sleepFor(30ms);
    throw IoError(QStringLiteral("disco lleno"));
}

using Action = QCoro::Task<int> (*)();

// Takes no argument, so it fits the Action pointer that a data row carries; later needs a value
// and would not.
QCoro::Task<int> sevenLater() { return later(7); }

}  // namespace

Q_DECLARE_METATYPE(Action)
Q_DECLARE_METATYPE(std::optional<int>)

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
        // Two starts and two ends: up to 2, then back to 0. The pop at zero came before the
        // connection, so it leaves no entry here.
        QCOMPARE(seen, (QList<int>{1, 2, 1, 0}));
    }

    // The counter goes while an action under it waits (the window went
    // first); when the action ends nothing runs on the counter, and the
    // caller still gets the action's end.
    void goesWhileTheActionWaits_data() {
        QTest::addColumn<Action>("action");
        QTest::addColumn<std::optional<int>>("result");  // none: the action's failure reaches the caller
        QTest::newRow("a result") << &sevenLater << std::optional<int>(7);
        QTest::newRow("a failure") << &failingLater << std::optional<int>();
    }
    void goesWhileTheActionWaits() {
        QFETCH(Action, action);
        QFETCH(std::optional<int>, result);
        auto busy = std::make_unique<BusyController>();
        auto running = busy->busy(action());
        QCOMPARE(busy->state(), 1);
        busy.reset();
        if (result) {
            QCOMPARE(test::await(std::move(running)), *result);
        } else {
            QVERIFY_THROWS_EXCEPTION(IoError, test::await(std::move(running)));
        }
    }

    void failureLowersTheCounterAndReachesTheCaller() {
        BusyController busy;
        // Caught by hand because the message is compared too: the caller must get the action's own
        // exception.
        try {
            test::await(busy.busy(failing()));
            QFAIL("the failure was swallowed");
        } catch (const IoError& e) {
            QCOMPARE(e.message(), QStringLiteral("disco lleno"));
        }
        QCOMPARE(busy.state(), 0);
    }
};

// Makes a QCoreApplication without a display; the sleeping actions need its event loop.
QTEST_GUILESS_MAIN(TestBusyController)
#include "tst_busy_controller.moc"
