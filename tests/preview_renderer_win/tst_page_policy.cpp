/*
 * Checks allowsNavigation and pageBounds against tables of expected answers. QTest runs a test
 * slot once for each row its _data slot adds, and the slot fetches the row's values by column
 * name, so names and types must agree between the two. The rows share no state and can run in any
 * order.
 */
#include <QTest>

#include "preview_renderer_win/page_policy.h"

using namespace vireo::preview;

// What the Windows renderer decides without WebView2: which navigations go
// on, and the size a page is captured at (what the agent accepts as a page).
class TstPagePolicy final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void navigation_data();
    void navigation();
    void bounds_data();
    void bounds();
};

void TstPagePolicy::navigation_data() {
    QTest::addColumn<bool>("pageLoadPending");
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("the page given") << true << QStringLiteral("data:text/html;charset=utf-8,%3Cp%3E") << true;
    QTest::newRow("the page given, as about:blank") << true << QStringLiteral("about:blank") << true;
    // The address alone does not decide: a data: page passes while a load is pending and is
    // refused once none is.
    QTest::newRow("a second load of the same kind") << false << QStringLiteral("data:text/html,x") << false;
    QTest::newRow("a link while the page loads") << true << QStringLiteral("https://example.com/") << false;
    QTest::newRow("a link afterwards") << false << QStringLiteral("https://example.com/") << false;
    QTest::newRow("a local file") << true << QStringLiteral("file:///C:/Windows/win.ini") << false;
    QTest::newRow("about: other than blank") << true << QStringLiteral("about:settings") << false;
    QTest::newRow("a script address") << true << QStringLiteral("javascript:alert(1)") << false;
}

void TstPagePolicy::navigation() {
    QFETCH(bool, pageLoadPending);
    QFETCH(QString, uri);
    QFETCH(bool, allowed);
    QCOMPARE(allowsNavigation(pageLoadPending, uri), allowed);
}

void TstPagePolicy::bounds_data() {
    // Values must follow the column order and match the types exactly: 480 in a double column
    // stops the test, so it is written 480.0.
    QTest::addColumn<int>("asked");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<double>("contentWidth");
    QTest::addColumn<double>("contentHeight");
    QTest::addColumn<int>("cssWidth");
    QTest::addColumn<int>("cssHeight");
    QTest::addColumn<int>("pixelWidth");
    QTest::addColumn<int>("pixelHeight");
    QTest::addColumn<bool>("cut");
    QTest::newRow("as asked") << 480 << 1.0 << 480.0 << 900.0 << 480 << 900 << 480 << 900 << false;
    QTest::newRow("content narrower: the asked width") << 480 << 1.0 << 300.0 << 900.0 << 480 << 900 << 480 << 900
                                                       << false;
    // The height is rounded up before scaling: 900.4 gives 901, and 901 * 1.5 = 1351.5 gives 1352
    // pixels.
    QTest::newRow("scaled") << 480 << 1.5 << 480.0 << 900.4 << 480 << 901 << 720 << 1352 << false;
    QTest::newRow("overflowing: wider") << 480 << 1.0 << 900.0 << 500.0 << 900 << 500 << 900 << 500 << false;
    // The width stops at 4000, yet cut stays false: here it tells of lost height, not lost width.
    QTest::newRow("overflowing past 4000") << 480 << 1.0 << 9000.0 << 500.0 << 4000 << 500 << 4000 << 500 << false;
    QTest::newRow("taller than 12000: cut") << 480 << 1.0 << 480.0 << 20000.0 << 480 << 12000 << 480 << 12000
                                            << true;
    // 9000 is under the 12000 limit, but at ratio 2 it needs 18000 pixels; 16000 / 2 leaves 8000.
    QTest::newRow("device pixels capped") << 480 << 2.0 << 480.0 << 9000.0 << 480 << 8000 << 960 << 16000 << true;
    QTest::newRow("empty page") << 480 << 1.0 << 0.0 << 0.0 << 480 << 1 << 480 << 1 << false;
    // An infinite height falls back to 1, as for an empty page, not to the 12000 limit.
    QTest::newRow("measure gone wrong") << 480 << 1.0 << qQNaN() << qInf() << 480 << 1 << 480 << 1 << false;
}

void TstPagePolicy::bounds() {
    QFETCH(int, asked);
    QFETCH(double, ratio);
    QFETCH(double, contentWidth);
    QFETCH(double, contentHeight);
    const PageBounds bounds = pageBounds(asked, ratio, contentWidth, contentHeight);
    // QTEST fetches the expected column itself and leaves the slot at the first mismatch.
    QTEST(bounds.cssWidth, "cssWidth");
    QTEST(bounds.cssHeight, "cssHeight");
    QTEST(bounds.pixelWidth, "pixelWidth");
    QTEST(bounds.pixelHeight, "pixelHeight");
    QTEST(bounds.cut, "cut");
}

QTEST_APPLESS_MAIN(TstPagePolicy)
#include "tst_page_policy.moc"
