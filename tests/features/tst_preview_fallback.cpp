/*
 * Checks when the ticket preview shows the drawn page and when it falls back to the server's plain
 * text under a note. decisions() drives the PreviewFallback value alone with invented times. The
 * middle tests run FallbackPreviewWebview over a fake renderer process whose behaviour is a mode,
 * and the last one runs the real Windows renderer where the build has it. Each widget test calls
 * initialize() first and loadPage() after, then reads the visible widget, the note and the
 * renderer's process id. FakeRenderer holds the clock that the retry rule reads.
 */
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QStackedLayout>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include "features/templates/engine_preview_webview.h"
#include "features/templates/fallback_preview_webview.h"
#include "features/templates/preview_fallback.h"
#include "features/templates/text_preview_webview.h"
#include "features/templates/text_ticket_preview.h"
#include "support/await.h"
#include "support/fake_renderer_script.h"
#include "support/catalan.h"

using namespace vireo;
using namespace std::chrono_literals;

// The test tables carry these enums through QVariant. The macro specialises a Qt template, so it
// stands outside any namespace and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(PreviewFallback::Outcome)
Q_DECLARE_METATYPE(PreviewFallback::Shows)
Q_DECLARE_METATYPE(PreviewFallback::Note)

namespace {

using Outcome = PreviewFallback::Outcome;
using Shows = PreviewFallback::Shows;
using Note = PreviewFallback::Note;

const QString kRuntimeNoteEs = QStringLiteral(
    "Vista previa no disponible: falta el runtime WebView2 de Windows. Suele venir ya instalado con Windows 10/11; "
    "si no, se instala junto con Microsoft Edge.");
const QString kRuntimeNoteCa = QStringLiteral(
    "Vista prèvia no disponible: falta el runtime WebView2 de Windows. Sol venir ja instal·lat amb Windows 10/11; "
    "si no, s'instal·la juntament amb Microsoft Edge.");

const QString kPage = QStringLiteral("<!doctype html><html><body><p>TOTAL 12,50</p></body></html>");
// The second line is searched for word for word, spaces included, in the shown ticket lines. A
// change here must be repeated in rendererOutcomes() and in the Windows test.
const QString kText = QStringLiteral("CAFE          1,20\nTOTAL        12,50");

// The fake renderer, told what to do through a file read at each start; the
// test's clock moves only when the test moves it.
struct FakeRenderer : test::FakeRendererScript {
    // Milliseconds, read through the lambda given to the web view. That lambda captures this, so
    // the object must stay where it was built.
    qint64 nowMs = 1'000'000;
    std::unique_ptr<FallbackPreviewWebview> webview;

    // The mode is written before the engine exists, so the first start already finds it. The
    // timeout is how long the engine waits for a renderer that does not answer.
    explicit FakeRenderer(const QByteArray& mode, std::chrono::milliseconds timeout = 5s) {
        setMode(mode);
                webview = std::make_unique<FallbackPreviewWebview>(
            std::make_unique<EnginePreviewWebview>(QStringLiteral(VIREO_FAKE_RENDERER), timeout, arguments()),
            [this] { return nowMs; });
        webview->view()->resize(400, 500);
        webview->view()->show();
    }
    // The web view goes first, while the base class that supplied its arguments is still alive.
    // The short wait then lets the event loop run deletions and process endings that are still
    // queued.
    ~FakeRenderer() {
        webview.reset();
        QTest::qWait(20);
    }
    void refresh() { test::await(webview->loadPage(kPage, kText, 42)); }
    // The layout stacks the engine's view and the text, so any current widget other than the
    // engine's view means text. A view without a stacked layout counts as not showing text.
    bool showsText() const {
        auto* stack = qobject_cast<QStackedLayout*>(webview->view()->layout());
        return stack != nullptr && stack->currentWidget() != webview->engine()->view();
    }
    // The note over the text; the text view's own line shows only when
    // there is none, so that one reason is given, not two.
    QString shownNote() const {
        auto* note = webview->view()->findChild<QLabel*>(QStringLiteral("previewFallbackNote"));
        auto* own = webview->view()->findChild<QLabel*>(QStringLiteral("textTicketNote"));
        const bool noted = note != nullptr && note->isVisibleTo(webview->view());
        // While the text shows, exactly one of the two notes must be visible, so equal flags mean
        // both or neither. The sentence returned then is not empty and matches no runtime note,
        // which makes those comparisons fail with a readable reason.
        if (own != nullptr && showsText() && own->isVisibleTo(webview->view()) == noted) {
            return QStringLiteral("both notes or neither");
        }
        return noted ? note->text() : QString();
    }
    QStringList ticketLines() const {
        // The cast is unchecked: it holds only while the text view's widget is a
        // TextTicketPreview.
        return static_cast<TextTicketPreview*>(webview->textView()->view())->lines();
    }
};

}  // namespace

class TstPreviewFallback final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void decisions_data();
    void decisions();
    void rendererOutcomes_data();
    void rendererOutcomes();
    void failedRendererIsAskedAgainOnceAMinute();
    void missingRuntimeIsNotAskedAgainOnThisScreen();
    void windowsRendererReportsTheRuntimeMissing_data();
    void windowsRendererReportsTheRuntimeMissing();
};

void TstPreviewFallback::decisions_data() {
    QTest::addColumn<QList<Outcome>>("outcomes");  // tried in turn, a minute apart
    QTest::addColumn<qint64>("askedAfterMs");      // after the last one
    QTest::addColumn<Shows>("shows");
    QTest::addColumn<Note>("note");
    QTest::addColumn<bool>("triesRenderer");
    // Taken from the class, so the rows follow a change of the pause. It is a qint64 because a
    // value streamed into a row must have exactly its column's type.
    const qint64 minute = PreviewFallback::retryPause.count();
    QTest::newRow("never tried") << QList<Outcome>{} << qint64{0} << Shows::page << Note::none << true;
    QTest::newRow("drawn") << QList<Outcome>{Outcome::drawn} << qint64{0} << Shows::page << Note::none << true;
    QTest::newRow("runtime missing") << QList<Outcome>{Outcome::runtimeMissing} << qint64{0} << Shows::text
                                     << Note::runtimeMissing << false;
    // A missing runtime is final: sixty pauses later the renderer is still not tried, whereas a
    // failure opens again after one.
    QTest::newRow("runtime missing, an hour later")
        << QList<Outcome>{Outcome::runtimeMissing} << 60 * minute << Shows::text << Note::runtimeMissing << false;
    QTest::newRow("renderer failed") << QList<Outcome>{Outcome::rendererFailed} << qint64{0} << Shows::text
                                     << Note::rendererFailed << false;
    QTest::newRow("renderer failed, just under a minute")
        << QList<Outcome>{Outcome::rendererFailed} << minute - 1 << Shows::text << Note::rendererFailed << false;
    // The limit is inclusive: one millisecond less refuses, the exact pause allows. Time changes
    // only whether the renderer is tried; the text and the note stay until a new outcome replaces
    // them.
    QTest::newRow("renderer failed, a minute later")
        << QList<Outcome>{Outcome::rendererFailed} << minute << Shows::text << Note::rendererFailed << true;
    // With a pause of 60,000 ms the failures fall at 5,000,000 and 5,060,000, and the question
    // comes at 5,119,999. Counted from the first failure a try would be due; counted from the
    // second it is not.
    QTest::newRow("failed again: the minute starts anew")
        << QList<Outcome>{Outcome::rendererFailed, Outcome::rendererFailed} << minute - 1 << Shows::text
        << Note::rendererFailed << false;
    QTest::newRow("failed, then drawn: the page and no note")
        << QList<Outcome>{Outcome::rendererFailed, Outcome::drawn} << qint64{0} << Shows::page << Note::none << true;
    QTest::newRow("drawn, then the runtime gone")
        << QList<Outcome>{Outcome::drawn, Outcome::runtimeMissing} << minute << Shows::text << Note::runtimeMissing
        << false;
}

void TstPreviewFallback::decisions() {
    QFETCH(QList<Outcome>, outcomes);
    QFETCH(qint64, askedAfterMs);
    QFETCH(Shows, shows);
    QFETCH(Note, note);
    QFETCH(bool, triesRenderer);
    PreviewFallback fallback;
    qint64 now = 5'000'000;
    // after() returns a new value and leaves the old one alone, hence the assignment. `now` ends
    // at the time of the last outcome, or at its starting value when there was none, and
    // askedAfterMs counts from there.
    for (qsizetype i = 0; i < outcomes.size(); ++i) {
        now = 5'000'000 + i * PreviewFallback::retryPause.count();
        fallback = fallback.after(outcomes[i], now);
    }
    QCOMPARE(fallback.shows, shows);
    QCOMPARE(fallback.note, note);
    QCOMPARE(fallback.triesRenderer(now + askedAfterMs), triesRenderer);
}

void TstPreviewFallback::rendererOutcomes_data() {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("pageShown");
    QTest::addColumn<QString>("note");  // empty: the renderer's failure note, whatever its words
    QTest::newRow("draws") << QByteArray("ready") << QByteArray("es") << true << QString();
    QTest::newRow("no runtime (es)") << QByteArray("unavailable") << QByteArray("es") << false << kRuntimeNoteEs;
    QTest::newRow("no runtime (ca)") << QByteArray("unavailable") << QByteArray("ca") << false << kRuntimeNoteCa;
    // Dying, ending at the start and never answering must all come out as the same outcome,
    // rendererFailed.
    QTest::newRow("dies at the page") << QByteArray("dies") << QByteArray("es") << false << QString();
    QTest::newRow("ends at its start") << QByteArray("exits") << QByteArray("ca") << false << QString();
    QTest::newRow("never answers") << QByteArray("hangs") << QByteArray("es") << false << QString();
}

void TstPreviewFallback::rendererOutcomes() {
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, language);
    QFETCH(bool, pageShown);
    QFETCH(QString, note);
    // Built before the renderer, so the language is in place when the views are made, and
    // destroyed after them.
    const test::Language texts(language.constData());
    QVERIFY(texts.loaded());
    // The "hangs" row ends only through this timeout, so it is shorter than the default 5 s.
    FakeRenderer renderer(mode, 1500ms);
    // The screen starts the engine, then shows each answer of the server.
    test::await(renderer.webview->initialize());
    renderer.refresh();

    QCOMPARE(renderer.showsText(), !pageShown);
    if (pageShown) {
        QVERIFY(!renderer.webview->engine()->shownImage().isNull());
        // This text comes from the fake renderer and not from kPage, so it shows that the answer
        // went through the process.
        QCOMPARE(renderer.webview->engine()->shownText(), QStringLiteral("fake page"));
        QVERIFY(renderer.shownNote().isEmpty());
        return;
    }
    // The server's text is what the operator sees, under the note.
    QVERIFY2(renderer.ticketLines().contains(QStringLiteral("TOTAL        12,50")),
             qPrintable(renderer.ticketLines().join(u'|')));
    if (!note.isEmpty()) {
        QCOMPARE(renderer.shownNote(), note);
        QCOMPARE(renderer.webview->fallback().note, Note::runtimeMissing);
    } else {
        // The wording of the failure note is left free, but there must be one and it must not
        // blame the runtime.
        QCOMPARE(renderer.webview->fallback().note, Note::rendererFailed);
        QVERIFY(!renderer.shownNote().isEmpty());
        QVERIFY(renderer.shownNote() != kRuntimeNoteEs && renderer.shownNote() != kRuntimeNoteCa);
    }
    // Nothing of the renderer is left running.
    QTRY_COMPARE_WITH_TIMEOUT(renderer.webview->engine()->rendererProcessId(), qint64{0}, 5000);
}

// The failure is recorded at 1,000,000. At 1,030,000 no start is allowed; at 1,060,000, exactly
// one pause later, the renderer starts a second time.
void TstPreviewFallback::failedRendererIsAskedAgainOnceAMinute() {
    FakeRenderer renderer("dies");
    test::await(renderer.webview->initialize());
    renderer.refresh();
    QVERIFY(renderer.showsText());
    QCOMPARE(renderer.starts(), 1);

    // The renderer would draw now, but a refresh within the minute shows the
    // text without starting it.
    renderer.setMode("ready");
    renderer.nowMs += 30'000;
    renderer.refresh();
    QVERIFY(renderer.showsText());
    QCOMPARE(renderer.starts(), 1);

    renderer.nowMs += 30'000;
    renderer.refresh();
    QCOMPARE(renderer.starts(), 2);
    QVERIFY(!renderer.showsText());
    QVERIFY(renderer.shownNote().isEmpty());
    // Compared with a fresh value as a whole: a successful draw must leave no trace of the earlier
    // failure.
    QCOMPARE(renderer.webview->fallback(), PreviewFallback{});
}

void TstPreviewFallback::missingRuntimeIsNotAskedAgainOnThisScreen() {
    FakeRenderer renderer("unavailable");
    test::await(renderer.webview->initialize());
    // An hour passes and two refreshes follow, yet the only start is the one made by initialize().
    renderer.nowMs += 3'600'000;
    renderer.refresh();
    renderer.refresh();
    QCOMPARE(renderer.starts(), 1);
    QVERIFY(renderer.showsText());
    QCOMPARE(renderer.webview->fallback().note, Note::runtimeMissing);
}

void TstPreviewFallback::windowsRendererReportsTheRuntimeMissing_data() {
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QString>("note");
    QTest::newRow("es") << QByteArray("es") << kRuntimeNoteEs;
    QTest::newRow("ca") << QByteArray("ca") << kRuntimeNoteCa;
}

void TstPreviewFallback::windowsRendererReportsTheRuntimeMissing() {
#ifndef VIREO_WINDOWS_RENDERER
    QSKIP("this build has no Windows renderer");
#else
    // The real vireo-preview.exe, where no WebView2 runtime is installed (as
    // under Wine): it says so and ends, and the text is shown under the note.
    QFETCH(QByteArray, language);
    QFETCH(QString, note);
    const test::Language texts(language.constData());
    QVERIFY(texts.loaded());
    // Declared before the web view, so the folder the renderer writes to outlives it.
    QTemporaryDir profile;
    auto engine = std::make_unique<EnginePreviewWebview>(
        QStringLiteral(VIREO_WINDOWS_RENDERER), 20s,
        QStringList{QStringLiteral("--user-data-folder"), QDir::toNativeSeparators(profile.path())});
    FallbackPreviewWebview webview(std::move(engine));
    webview.view()->resize(400, 500);
    webview.view()->show();
    test::await(webview.initialize());
    // Whether the runtime is present is known only once initialize() has ended. Where it is, the
    // case cannot be produced, so the row is skipped and does not fail.
    if (webview.fallback().note == Note::none) QSKIP("this computer has the WebView2 runtime");
    QVERIFY(webview.engine()->runtimeMissing());
    test::await(webview.loadPage(kPage, kText, 42));
    auto* noteLabel = webview.view()->findChild<QLabel*>(QStringLiteral("previewFallbackNote"));
    QVERIFY(noteLabel != nullptr && noteLabel->isVisibleTo(webview.view()));
    QCOMPARE(noteLabel->text(), note);
    // One reason over the text, not two.
    auto* textNote = webview.view()->findChild<QLabel*>(QStringLiteral("textTicketNote"));
    QVERIFY(textNote != nullptr && !textNote->isVisibleTo(webview.view()));
    const QStringList lines = static_cast<TextTicketPreview*>(webview.textView()->view())->lines();
    QVERIFY(lines.contains(QStringLiteral("TOTAL        12,50")));
    QTRY_COMPARE_WITH_TIMEOUT(webview.engine()->rendererProcessId(), qint64{0}, 5000);
#endif
}

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included after it;
// without that the link fails.
QTEST_MAIN(TstPreviewFallback)
#include "tst_preview_fallback.moc"
