/*
 * Runs PreviewRenderer against a fake renderer program and checks what callers get when it draws,
 * fails, hangs, is released or is destroyed. Each test builds a Fixture, whose mode selects the
 * program's behaviour, then starts the renderer explicitly or lets the first page do it. Results
 * come back through awaited coroutines: a page, an empty optional for a call that was dropped, or
 * an Error with its Failure. Process ids and the number of starts show whether a process was
 * reused or replaced.
 */
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <memory>
#include <optional>

#include "core/services/preview_renderer.h"
#include "support/await.h"
#include "support/fake_renderer_script.h"

using namespace vireo;
using namespace std::chrono_literals;

using Failure = PreviewRenderer::Failure;
Q_DECLARE_METATYPE(std::optional<Failure>)

namespace {

// The fake renderer, told what to do through a file read at each start, and
// the service that runs it.
struct Fixture : test::FakeRendererScript {
    // Held by pointer so that a test can destroy the service while a call is pending and keep the
    // rest of the fixture.
    std::unique_ptr<PreviewRenderer> renderer;

    explicit Fixture(const QByteArray& mode, std::chrono::milliseconds timeout = 10s,
                     std::chrono::milliseconds exitWait = PreviewRenderer::defaultExitWait,
                     QString program = QStringLiteral(VIREO_FAKE_RENDERER)) {
        // The mode is set before the service exists, so that even the first start finds it.
        setMode(mode);
        renderer = std::make_unique<PreviewRenderer>(std::move(program), timeout, arguments(), exitWait);
    }
    ~Fixture() {
        // The explicit reset puts the service's end before the wait, so anything it leaves to the
        // event loop has 20 ms to run while the base's directory still exists. After a test that
        // has already reset it, this does nothing.
        renderer.reset();
        QTest::qWait(20);
    }
    // What a start ended with: a failure, or none.
    static std::optional<Failure> failureOf(QCoro::Task<void> start) {
        try {
            // QCoro hands an exception from a coroutine to whoever awaits it, so the await has to
            // be inside the try.
            test::await(std::move(start));
        } catch (const PreviewRenderer::Error& e) {
            return e.failure;
        }
        return std::nullopt;
    }
    // What a page ended with: a failure, or none and the page in `result`.
    static std::optional<Failure> failureOf(QCoro::Task<std::optional<PreviewRenderer::Page>> call,
                                            std::optional<PreviewRenderer::Page>& result) {
        try {
            // On a failure `result` is left as it was. No failure together with an empty `result`
            // means that the call was let go without a page.
            result = test::await(std::move(call));
        } catch (const PreviewRenderer::Error& e) {
            return e.failure;
        }
        return std::nullopt;
    }
    // Unlike failureOf, this lets an Error through, so a test that expects a page fails on one.
    std::optional<PreviewRenderer::Page> page(int width, qreal ratio = 1.0) {
        return test::await(renderer->page(QStringLiteral("<p>%1</p>").arg(width), width, ratio));
    }
};

int pageWidth(const std::optional<PreviewRenderer::Page>& page) {
    // -1 tells a missing page from one whose data cannot be decoded, for which the null QImage
    // gives a width of 0.
    return page ? QImage::fromData(page->png, "PNG").width() : -1;
}


}  // namespace

class TstPreviewRenderer final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void outcomes_data();
    void outcomes();
    void newerPageSupersedesOlder();
    void pagesAskedBeforeTheStartShareOneRenderer();
    void endedRendererIsStartedAgainByTheNextPage();
    void releaseLetsTheCallsGoAndAnotherStartFollows();
    void rendererThatStaysIsKilledLater();
    void destroyedWhileWaitingLetsTheCallGo();
};

void TstPreviewRenderer::outcomes_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<std::optional<Failure>>("startFailure");
    QTest::addColumn<std::optional<Failure>>("pageFailure");  // none: a page as wide as asked
    QTest::addColumn<bool>("runningAfter");
    QTest::addColumn<bool>("runtimeMissing");
    // The test calls start() and then page(). When the start fails, the page tries again, which
    // makes 2. When the process fails only at the page, that call does not start another, which
    // leaves 1.
    QTest::addColumn<int>("starts");

    const std::optional<Failure> none;
    QTest::newRow("draws") << QByteArray("ready") << 10000 << none << none << true << false << 1;
    QTest::newRow("no runtime") << QByteArray("unavailable") << 10000 << std::optional(Failure::runtimeMissing)
                                << std::optional(Failure::runtimeMissing) << false << true << 2;
    QTest::newRow("ends at its start") << QByteArray("exits") << 10000 << std::optional(Failure::endedAtStart)
                                       << std::optional(Failure::endedAtStart) << false << false << 2;
    // The shorter timeout keeps the row quick, since it has to run out twice, once for each start.
    QTest::newRow("never ready") << QByteArray("hangs") << 700 << std::optional(Failure::noAnswer)
                                 << std::optional(Failure::noAnswer) << false << false << 2;
    QTest::newRow("dies at the page") << QByteArray("dies") << 10000 << none << std::optional(Failure::ended)
                                      << false << false << 1;
    // This program does become ready, so the timeout that runs out here is the page's, and the
    // process is no longer kept afterwards.
    QTest::newRow("never draws") << QByteArray("mute") << 700 << none << std::optional(Failure::noAnswer) << false
                                 << false << 1;
    // The renderer said so and goes on: it is asked for the next page.
    QTest::newRow("cannot draw the page") << QByteArray("refuses") << 10000 << none
                                          << std::optional(Failure::notDrawn) << true << false << 1;
}

void TstPreviewRenderer::outcomes() {
    QFETCH(QByteArray, mode);
    QFETCH(int, timeoutMs);
    QFETCH(std::optional<Failure>, startFailure);
    QFETCH(std::optional<Failure>, pageFailure);
    QFETCH(bool, runningAfter);
    QFETCH(bool, runtimeMissing);
    QFETCH(int, starts);
    Fixture fixture(mode, std::chrono::milliseconds(timeoutMs));
    QVERIFY(fixture.renderer->installed());

    QCOMPARE(fixture.failureOf(fixture.renderer->start()), startFailure);
    QCOMPARE(fixture.renderer->isReady(), !startFailure.has_value());
    std::optional<PreviewRenderer::Page> page;
    // The page is asked for even after a failed start, to show that it makes its own attempt and
    // reports the same failure.
    QCOMPARE(fixture.failureOf(fixture.renderer->page(QStringLiteral("<p>x</p>"), 320, 1.5), page), pageFailure);
    if (!pageFailure) {
        // The image is as wide as the requested width times the pixel ratio: 320 × 1.5 = 480.
        QCOMPARE(pageWidth(page), 480);
        QCOMPARE(page->text, QStringLiteral("fake page"));
    }
    QCOMPARE(fixture.renderer->processId() != 0, runningAfter);
    QCOMPARE(fixture.renderer->isReady(), runningAfter);
    QCOMPARE(fixture.renderer->runtimeMissing(), runtimeMissing);
    QCOMPARE(fixture.starts(), starts);
}

void TstPreviewRenderer::newerPageSupersedesOlder() {
    Fixture fixture("ready");
    test::await(fixture.renderer->start());
    // The first is sent at once, the second waits behind it, the third
    // supersedes both: only its page comes back.
    auto first = fixture.renderer->page(QStringLiteral("<p>1</p>"), 100, 1.0);
    auto second = fixture.renderer->page(QStringLiteral("<p>2</p>"), 200, 1.0);
    // Nothing is awaited between the three calls, so the event loop has no turn in which the first
    // page could arrive before it is superseded.
    auto third = fixture.renderer->page(QStringLiteral("<p>3</p>"), 300, 1.0);
    // A superseded call ends with an empty optional, not an Error. The limit of 1000 ms keeps a
    // call that never ends from blocking the test.
    QCOMPARE(test::await(std::move(first), 1000).has_value(), false);
    QCOMPARE(test::await(std::move(second), 1000).has_value(), false);
    QCOMPARE(pageWidth(test::await(std::move(third))), 300);
    // The dropped drawing is not taken for the next page's.
    QCOMPARE(pageWidth(fixture.page(250)), 250);
    QCOMPARE(fixture.starts(), 1);
}

void TstPreviewRenderer::pagesAskedBeforeTheStartShareOneRenderer() {
    Fixture fixture("ready");
    // There is no start() before this, so the page itself has to start the process, and the second
    // call must join that start instead of making another.
    auto older = fixture.renderer->page(QStringLiteral("<p>1</p>"), 100, 1.0);
    auto newer = fixture.renderer->page(QStringLiteral("<p>2</p>"), 200, 2.0);
    QCOMPARE(test::await(std::move(older), 1000).has_value(), false);
    // The newer page is 200 wide at a ratio of 2.0, hence 400 pixels.
    QCOMPARE(pageWidth(test::await(std::move(newer))), 400);
    QCOMPARE(fixture.starts(), 1);
}

void TstPreviewRenderer::endedRendererIsStartedAgainByTheNextPage() {
    Fixture fixture("dies");
    test::await(fixture.renderer->start());
    const qint64 first = fixture.renderer->processId();
    std::optional<PreviewRenderer::Page> page;
    QCOMPARE(fixture.failureOf(fixture.renderer->page(QStringLiteral("<p>x</p>"), 200, 1.0), page), Failure::ended);
    // The id is already cleared when the caller learns of the failure, so the next page cannot
    // mistake the dead process for a running one.
    QCOMPARE(fixture.renderer->processId(), 0);
    fixture.setMode("ready");
    QCOMPARE(pageWidth(fixture.page(200)), 200);
    // A new id, different from the first, shows that the process was replaced.
    QVERIFY(fixture.renderer->processId() != 0 && fixture.renderer->processId() != first);
    QCOMPARE(fixture.starts(), 2);
}

void TstPreviewRenderer::releaseLetsTheCallsGoAndAnotherStartFollows() {
    // One call waits for the start, one for its page.
    Fixture fixture("hangs");
    auto starting = fixture.renderer->start();
    auto pending = fixture.renderer->page(QStringLiteral("<p>x</p>"), 200, 1.0);
    // The process exists before anything is awaited, so release() below has a real one to let go.
    QVERIFY(fixture.renderer->processId() != 0);
    fixture.renderer->release();
    // release() takes effect at once: the id is gone before the event loop has run again.
    QCOMPARE(fixture.renderer->processId(), 0);
    QVERIFY(!fixture.renderer->isReady());
    // The interrupted start must end normally. An Error would leave this await and fail the test.
    test::await(std::move(starting), 1000);
    QCOMPARE(test::await(std::move(pending), 1000).has_value(), false);

    // Released is not closed: the next page starts a renderer again.
    fixture.setMode("ready");
    QCOMPARE(pageWidth(fixture.page(120)), 120);
    QCOMPARE(fixture.starts(), 2);
}

void TstPreviewRenderer::rendererThatStaysIsKilledLater() {
    // The 500 ms is how long a released process may stay before it is ended by force. It has to be
    // longer than the 250 ms wait below, or the process could be gone before the test sees it
    // alive.
    Fixture fixture("stubborn", 10s, 500ms);
    test::await(fixture.renderer->start());
    fixture.renderer->release();
    QCOMPARE(fixture.renderer->processId(), 0);
    // Let go at once, without waiting for it: still there (its mark grows)...
    const auto mark = [&fixture] { return QFileInfo(fixture.dir.filePath(QStringLiteral("mode.alive"))).size(); };
    const qint64 before = mark();
    QTest::qWait(250);
    QVERIFY2(mark() > before, "the renderer ended at once");
    // ...and ended by force a little later.
    const QDeadlineTimer deadline(5000);
    bool stopped = false;
    // Two equal sizes 300 ms apart are taken to mean that the process has stopped writing, which
    // relies on it writing more often than that while it lives. The deadline bounds the wait at
    // about 5 s.
    while (!stopped && !deadline.hasExpired()) {
        const qint64 now = mark();
        QTest::qWait(300);
        stopped = mark() == now;
    }
    QVERIFY2(stopped, "the renderer was never ended");
}

void TstPreviewRenderer::destroyedWhileWaitingLetsTheCallGo() {
    Fixture fixture("mute");
    test::await(fixture.renderer->start());
    // In this mode the program becomes ready but never draws, so the call is certain to be pending
    // when the service is destroyed.
    auto pending = fixture.renderer->page(QStringLiteral("<p>x</p>"), 200, 1.0);
    fixture.renderer.reset();
    // The destructor has to finish the waiting call with no page. If it left the call suspended,
    // the await would run into its 1000 ms limit.
    QCOMPARE(test::await(std::move(pending), 1000).has_value(), false);
}

QTEST_MAIN(TstPreviewRenderer)
#include "tst_preview_renderer.moc"
