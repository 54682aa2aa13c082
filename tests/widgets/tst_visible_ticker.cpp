#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QVBoxLayout>

#include "features/shell/busy_layer.h"
#include "features/shell/splash_screen.h"
#include "widgets/spinner.h"
#include "widgets/status_dot.h"
#include "widgets/visible_ticker.h"

using namespace vireo;

namespace {

// Places one animated element of the window in `window`; gives its frames.
using Place = VisibleTicker& (*)(QWidget& window);

VisibleTicker& splashSpinner(QWidget& window) {
    auto* splash = new SplashScreen(&window);
    (new QVBoxLayout(&window))->addWidget(splash);
    return splash->spinner()->ticker();
}

VisibleTicker& busyLayerSpinner(QWidget& window) {
    auto* layer = new BusyLayer(&window);
    layer->cover(true);  // as the root does while the busy counter is up
    return layer->spinner()->ticker();
}

VisibleTicker& pulsingDot(QWidget& window) {
    auto* dot = new StatusDot(Qt::green, true, &window);
    (new QVBoxLayout(&window))->addWidget(dot);
    return dot->pulse();
}

}  // namespace

Q_DECLARE_METATYPE(Place)

// Every animation of the window runs only while somebody can see it: the
// agent spends its day hidden in the notification area.
class TestVisibleTicker final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void animationsRunOnlyWhileSeen_data() {
        QTest::addColumn<Place>("place");
        QTest::newRow("splash spinner") << &splashSpinner;
        QTest::newRow("busy layer spinner") << &busyLayerSpinner;
        QTest::newRow("pulsing status dot") << &pulsingDot;
    }
    void animationsRunOnlyWhileSeen() {
        QFETCH(Place, place);
        QWidget window;
        VisibleTicker* ticker = &place(window);
        window.resize(300, 200);
        QSignalSpy frames(ticker, &VisibleTicker::ticked);
        QTest::qWait(150);
        QCOMPARE(frames.count(), 0);  // built, not yet shown: nothing runs

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY(frames.count() >= 2);

        window.hide();  // closed to the notification area
        frames.clear();
        QTest::qWait(400);
        QCOMPARE(frames.count(), 0);

        window.show();
        QTRY_VERIFY(frames.count() >= 2);

        window.showMinimized();
        QTRY_VERIFY(window.isMinimized());
        frames.clear();
        QTest::qWait(400);
        QCOMPARE(frames.count(), 0);

        window.showNormal();
        QTRY_VERIFY(frames.count() >= 2);
    }

    // Inside a shown window, an element whose page is not the current one
    // (the pairing panel's spinner before a pairing starts, the compact
    // bar's dot on a wide window) is not seen either.
    void anElementOnAPageNotShownNeverTicks() {
        QWidget window;
        auto* pages = new QStackedWidget(&window);
        (new QVBoxLayout(&window))->addWidget(pages);
        pages->addWidget(new QWidget);
        auto* spinner = new Spinner(36);
        pages->addWidget(spinner);
        QSignalSpy frames(&spinner->ticker(), &VisibleTicker::ticked);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(400);
        QCOMPARE(frames.count(), 0);

        pages->setCurrentWidget(spinner);
        QTRY_VERIFY(frames.count() >= 2);

        pages->setCurrentIndex(0);
        frames.clear();
        QTest::qWait(400);
        QCOMPARE(frames.count(), 0);
    }

    void aDotThatDoesNotPulseNeverTicks() {
        QWidget window;
        auto* dot = new StatusDot(Qt::green, false, &window);
        QSignalSpy frames(&dot->pulse(), &VisibleTicker::ticked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(400);
        QCOMPARE(frames.count(), 0);
        dot->set(Qt::green, true);
        QTRY_VERIFY(frames.count() >= 2);
        dot->set(Qt::red, false);
        frames.clear();
        QTest::qWait(400);
        QCOMPARE(frames.count(), 0);
    }
};

QTEST_MAIN(TestVisibleTicker)
#include "tst_visible_ticker.moc"
