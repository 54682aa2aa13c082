/*
 * Runs short stories of events through PreviewSectionState and checks what the preview section
 * would show: its body, its print button and which render's answer is held. The state is a value
 * whose methods return the next state, so no web view, server or clock takes part. stories_data()
 * lists the steps, apply() turns each step into the calls for it, and stories() folds them over a
 * fresh state. Renders are numbered from 1 in the order they start, so a step's number must match
 * the count of renderStarted events before it.
 */
#include <QList>
#include <QTest>

#include "core/network/hardware_repository.h"
#include "features/templates/preview_section_state.h"

using namespace vireo;

using Body = PreviewSectionState::Body;
using PrintButton = PreviewSectionState::PrintButton;

namespace {

// What happens to the section, as the section tells its state.
enum class Event {
    webviewStarted,    // with an engine
    webviewMissing,    // no engine on this computer
    webviewReady,
    staleWebviewReady, // the answer of a web view ended since
    webviewFailed,
    webviewStopped,
    renderStarted,
    answered,          // render `render` answered; the web view does not draw it
    answeredDrawing,   // answered, and handed to the web view, which is drawing it
    drawn,             // the web view drew it: the render ends
    drawFailed,        // the web view's draw failed: the render ends
    refused,           // the server refused render `render`
    failed,            // render `render` failed without an answer
    templateCleared,   // a refresh without a template on the server
    templateUnsaved,   // the screen holds no template on the server
    printerChosen,
    printStarted,
    printEnded,
};

// The number matters for answers, draws, refusals and failures; apply() ignores it for the other
// events, which leave it at 0.
struct Step {
    Event event = Event::renderStarted;
    quint64 render = 0;  // which render (1: the first started)
};

Step on(Event event, quint64 render = 0) {
    return Step{event, render};
}

// Each field contains the render's number, so stories() can tell whose answer is held: render 2
// gives "<p>2</p>" and "texto 2".
TemplatePreview answerOf(quint64 render) {
    return TemplatePreview{.html = QStringLiteral("<p>%1</p>").arg(render),
                           .text = QStringLiteral("texto %1").arg(render),
                           .bytesB64 = QStringLiteral("Ynl0ZXM%1").arg(render),
                           .widthChars = 42,
                           .logoPngB64 = std::nullopt};
}

// Takes the state by value and returns the next one. An event may stand for two calls, in the
// order written.
PreviewSectionState apply(PreviewSectionState state, const Step& step) {
    const TemplateDraft draft;
    switch (step.event) {
        case Event::webviewStarted:
            return state.webviewStarting(true);
        case Event::webviewMissing:
            return state.webviewStarting(false);
        case Event::webviewReady:
            // The run number says which start of the web view is answering. The state accepts the
            // answer only when it is the current run.
            return state.webviewReady(state.webviewRun);
        case Event::staleWebviewReady:
            // Any run but the current one would do. It stands for a web view that was stopped
            // while its answer was on the way.
            return state.webviewReady(state.webviewRun - 1);
        case Event::webviewFailed:
            return state.webviewFailed(state.webviewRun, QStringLiteral("no arrancó"));
        case Event::webviewStopped:
            return state.webviewStopped();
        case Event::renderStarted:
            return state.renderStarted();
        case Event::answered:
            // An answer alone does not end the render: without renderEnded() the body would stay
            // at progress, which is what answeredDrawing relies on.
            return state.renderSucceeded(step.render, answerOf(step.render), draft, state.selectedPrinterId)
                .renderEnded(step.render);
        case Event::answeredDrawing:
            return state.renderSucceeded(step.render, answerOf(step.render), draft, state.selectedPrinterId);
        case Event::drawn:
            // No error text means the draw worked. The render ends here because it was kept
            // running while the web view drew.
            return state.drawEnded(state.webviewRun, std::nullopt).renderEnded(step.render);
        case Event::drawFailed:
            return state.drawEnded(state.webviewRun, QStringLiteral("se fue")).renderEnded(step.render);
        case Event::refused:
            // One call is enough: a refusal also ends the newest render, since "refused at once"
            // expects the failure and not progress.
            return state.renderFailed(step.render, QStringLiteral("plantilla inválida"));
        case Event::failed:
            // Ends the render with neither an answer nor a refusal, so whatever was shown before
            // comes back.
            return state.renderEnded(step.render);
        case Event::templateCleared:
            // Drops the refusal as well as the page: "refresh without a template" ends in
            // saveFirst although render 2 had been refused.
            return state.templateCleared();
        case Event::templateUnsaved:
            state.templateHeld = false;
            return state;
        case Event::printerChosen:
            return state.printerChosen(7);
        case Event::printStarted:
            return state.printStarted();
        case Event::printEnded:
            return state.printEnded();
    }
    // Reached only by a value outside the enum. The switch has no default, so a compiler can warn
    // when a new event is not handled.
    return state;
}

// The web view up and a printer chosen: where most stories start.
QList<Step> ready(QList<Step> then) {
    // The steps put in front start no render, so the numbers in `then` still count from 1.
    return QList<Step>{on(Event::webviewStarted), on(Event::webviewReady), on(Event::printerChosen)} + then;
}

}  // namespace

Q_DECLARE_METATYPE(QList<Step>)
Q_DECLARE_METATYPE(Body)
Q_DECLARE_METATYPE(PrintButton)

class TstPreviewSectionState final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stories_data();
    void stories();
};

void TstPreviewSectionState::stories_data() {
    QTest::addColumn<QList<Step>>("steps");
    QTest::addColumn<Body>("body");
    QTest::addColumn<PrintButton>("print");
    QTest::addColumn<quint64>("pageOf");  // which render's page is held (0: none)

    // Hidden while no bytes are held; enabled as soon as a printer is chosen.
    const PrintButton hidden{};
    // Shown and enabled are independent: a chosen printer enables the button before there are
    // bytes to print. Stories built with ready() therefore expect this one, not `hidden`, while
    // nothing is held.
    const PrintButton hiddenReady{.shown = false, .enabled = true, .sending = false};
    const PrintButton printable{.shown = true, .enabled = true, .sending = false};
    const PrintButton noPrinter{.shown = true, .enabled = false, .sending = false};
    // Disabled while a print is being sent, so a second one cannot be started from it.
    const PrintButton sending{.shown = true, .enabled = false, .sending = true};
    using E = Event;

    QTest::newRow("nothing yet") << QList<Step>{} << Body::waiting << hidden << quint64{0};
    QTest::newRow("a render running") << ready({on(E::renderStarted)}) << Body::progress << hiddenReady << quint64{0};
    QTest::newRow("answered, shown") << ready({on(E::renderStarted), on(E::answered, 1)}) << Body::page << printable
                                     << quint64{1};
    QTest::newRow("answered without a printer chosen")
        << QList<Step>{on(E::webviewStarted), on(E::webviewReady), on(E::renderStarted), on(E::answered, 1)}
        << Body::page << noPrinter << quint64{1};
    // The answer is held and its bytes can be offered for printing although there is nothing yet
    // to draw the page in.
    QTest::newRow("answered before the web view is up")
        << QList<Step>{on(E::webviewStarted), on(E::renderStarted), on(E::answered, 1)} << Body::waiting << noPrinter
        << quint64{1};
    // The held page appears once the web view is up, without another render.
    QTest::newRow("answered before the web view, shown once it is up")
        << QList<Step>{on(E::webviewStarted), on(E::renderStarted), on(E::answered, 1), on(E::webviewReady)}
        << Body::page << noPrinter << quint64{1};
    // The late answer belongs to the first start. Taking it for the second would show a page in a
    // web view that is not ready.
    QTest::newRow("a web view ended since is not taken for up")
        << QList<Step>{on(E::webviewStarted), on(E::webviewStopped), on(E::webviewStarted), on(E::renderStarted),
                       on(E::answered, 1), on(E::staleWebviewReady)}
        << Body::waiting << noPrinter << quint64{1};
    // The bytes arrive with the answer, so the button is already usable while the body still shows
    // progress.
    QTest::newRow("drawing in the web view: still running")
        << ready({on(E::renderStarted), on(E::answeredDrawing, 1)}) << Body::progress << printable << quint64{1};
    QTest::newRow("drawn") << ready({on(E::renderStarted), on(E::answeredDrawing, 1), on(E::drawn, 1)}) << Body::page
                           << printable << quint64{1};

    // Overlapping renders: only the newest counts, and only it ends the running.
    QTest::newRow("overlapping, answered in order")
        << ready({on(E::renderStarted), on(E::renderStarted), on(E::answered, 1), on(E::answered, 2)}) << Body::page
        << printable << quint64{2};
    // Answer 1 arrives last and is dropped; the page of render 2 must not be replaced by an older
    // one.
    QTest::newRow("overlapping, the newest answered first")
        << ready({on(E::renderStarted), on(E::renderStarted), on(E::answered, 2), on(E::answered, 1)}) << Body::page
        << printable << quint64{2};
    // Render 2 is still out, so answer 1 leaves the body at progress and nothing held.
    QTest::newRow("an older answer neither shows nor ends the newest")
        << ready({on(E::renderStarted), on(E::renderStarted), on(E::answered, 1)}) << Body::progress << hiddenReady
        << quint64{0};
    QTest::newRow("an older refusal is dropped")
        << ready({on(E::renderStarted), on(E::renderStarted), on(E::answered, 2), on(E::refused, 1)}) << Body::page
        << printable << quint64{2};

    // A refusal keeps the last good page and bytes.
    QTest::newRow("refused after a good render")
        << ready({on(E::renderStarted), on(E::answered, 1), on(E::renderStarted), on(E::refused, 2)})
        << Body::renderFailed << printable << quint64{1};
    QTest::newRow("refused at once") << ready({on(E::renderStarted), on(E::refused, 1)}) << Body::renderFailed
                                     << hiddenReady << quint64{0};
    QTest::newRow("a render running hides the refusal")
        << ready({on(E::renderStarted), on(E::refused, 1), on(E::renderStarted)}) << Body::progress << hiddenReady
        << quint64{0};
    QTest::newRow("answered after a refusal")
        << ready({on(E::renderStarted), on(E::refused, 1), on(E::renderStarted), on(E::answered, 2)}) << Body::page
        << printable << quint64{2};
    QTest::newRow("failed without an answer: the last page stays")
        << ready({on(E::renderStarted), on(E::answered, 1), on(E::renderStarted), on(E::failed, 2)}) << Body::page
        << printable << quint64{1};
    // With the story of the missing web view below, this fixes the order of messages: a refusal,
    // then no template, then no web view. A running render hides a refusal, as the story "a render
    // running hides the refusal" shows.
    QTest::newRow("the refusal comes before the missing template")
        << ready({on(E::renderStarted), on(E::refused, 1), on(E::templateUnsaved)}) << Body::renderFailed << hiddenReady
        << quint64{0};

    // Only a refresh without a template drops the page and the bytes.
    QTest::newRow("refresh without a template")
        << ready({on(E::renderStarted), on(E::answered, 1), on(E::renderStarted), on(E::refused, 2),
                  on(E::templateUnsaved), on(E::templateCleared)})
        << Body::saveFirst << hiddenReady << quint64{0};
    QTest::newRow("no template comes before the missing web view")
        << QList<Step>{on(E::webviewMissing), on(E::templateUnsaved)} << Body::saveFirst << hidden << quint64{0};

    // The web view not available.
    QTest::newRow("no engine on this computer")
        << QList<Step>{on(E::webviewMissing), on(E::printerChosen), on(E::renderStarted), on(E::answered, 1)}
        << Body::webviewUnavailable << printable << quint64{1};
    QTest::newRow("the web view could not start")
        << QList<Step>{on(E::webviewStarted), on(E::webviewFailed)} << Body::webviewUnavailable << hidden
        << quint64{0};
    // Only the drawing failed. The answer of render 1 is kept, so it can still be printed.
    QTest::newRow("a draw failed")
        << ready({on(E::renderStarted), on(E::answeredDrawing, 1), on(E::drawFailed, 1)}) << Body::webviewUnavailable
        << printable << quint64{1};
    // A failed draw is not final: the next render is drawn in the same web view and its success
    // clears the failure.
    QTest::newRow("a draw failed, the next one worked")
        << ready({on(E::renderStarted), on(E::answeredDrawing, 1), on(E::drawFailed, 1), on(E::renderStarted),
                  on(E::answeredDrawing, 2), on(E::drawn, 2)})
        << Body::page << printable << quint64{2};
    // The failure belonged to the earlier start, so the page of render 1 shows again without
    // asking the server.
    QTest::newRow("shown again after a failed draw: started afresh")
        << ready({on(E::renderStarted), on(E::answeredDrawing, 1), on(E::drawFailed, 1), on(E::webviewStopped),
                  on(E::webviewStarted), on(E::webviewReady)})
        << Body::page << printable << quint64{1};

    // Printing.
    QTest::newRow("printing") << ready({on(E::renderStarted), on(E::answered, 1), on(E::printStarted)}) << Body::page
                              << sending << quint64{1};
    QTest::newRow("printed") << ready({on(E::renderStarted), on(E::answered, 1), on(E::printStarted),
                                       on(E::printEnded)})
                             << Body::page << printable << quint64{1};
}

void TstPreviewSectionState::stories() {
    QFETCH(QList<Step>, steps);
    QFETCH(Body, body);
    QFETCH(PrintButton, print);
    QFETCH(quint64, pageOf);
    PreviewSectionState state;
    // Without this the stories would meet the missing template first; templateUnsaved takes it
    // away where a story needs that.
    state.templateHeld = true;
    for (const Step& step : steps) state = apply(state, step);
    QCOMPARE(state.body(), body);
    const PrintButton button = state.printButton();
    QCOMPARE(button.shown, print.shown);
    QCOMPARE(button.enabled, print.enabled);
    QCOMPARE(button.sending, print.sending);
    // With no render held, page and bytes must both be absent, not merely empty.
    if (pageOf == 0) {
        QVERIFY(!state.html && !state.bytes);
    } else {
        // All three must come from one render; otherwise the printed ticket could differ from the
        // one on screen.
        QCOMPARE(state.html, answerOf(pageOf).html);
        QCOMPARE(state.bytes, answerOf(pageOf).bytesB64);
        QCOMPARE(state.text, answerOf(pageOf).text);
    }
}

QTEST_MAIN(TstPreviewSectionState)
#include "tst_preview_section_state.moc"
