#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "features/shell/root_window.h"
#include "features/shell/screens.h"
#include "widgets/visible_ticker.h"
#include "widgets/vireo_switch.h"

using namespace vireo;

namespace {

// Each animated element of the window, placed in `window`; gives its frames.
VisibleTicker& animated(const QString& element, QWidget& window) {
    auto* column = new QVBoxLayout(&window);
    if (element == QLatin1String("splash spinner")) {
        auto* splash = new SplashScreen(&window);
        column->addWidget(splash);
        return splash->spinner();
    }
    if (element == QLatin1String("busy layer spinner")) {
        auto* layer = new BusyLayer(&window);
        layer->show();  // as the root does while the busy counter is up
        return layer->spinner();
    }
    auto* dot = new StatusDot(Qt::green, true, &window);
    column->addWidget(dot);
    return dot->pulse();
}

}  // namespace

// Every animation of the window runs only while somebody can see it: the
// agent spends its day hidden in the notification area.
class TestVisibleTicker final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void animationsRunOnlyWhileSeen_data() {
        QTest::addColumn<QString>("element");
        for (const char* element : {"splash spinner", "busy layer spinner", "pulsing status dot"}) {
            QTest::newRow(element) << QString::fromUtf8(element);
        }
    }
    void animationsRunOnlyWhileSeen() {
        QFETCH(QString, element);
        QWidget window;
        VisibleTicker* ticker = &animated(element, window);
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
