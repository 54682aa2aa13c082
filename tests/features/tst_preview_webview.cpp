/*
 * Starts the real preview renderer through EnginePreviewWebview and checks what it draws, what a
 * page can reach and how its process comes to an end. The usual path is an Engine, then
 * initialize(), then a fragment put inside wrapped() and loaded, after which shownText() and
 * shownImage() tell what was drawn. Tests about the process read its id first and follow it
 * through /proc, which ties them to Linux. The start-up failures use small shell scripts in place
 * of the renderer, and the last test runs the program directly, without the webview class around
 * it.
 */
#include <QBuffer>
#include <QLabel>
#include <QDir>
#include <QFile>
#include <QMultiHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <optional>

#include "features/templates/engine_preview_webview.h"
#include "support/await.h"
#include "support/catalan.h"
#include "support/silent_listener.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// Comes from the build as a macro, which has to expand to a string literal for QStringLiteral to
// accept it.
const QString rendererProgram = QStringLiteral(VIREO_PREVIEW_RENDERER);
const QString loopback = QStringLiteral("127.0.0.73");

// The page as the templates screen builds it around the server's fragment.
QString wrapped(const QString& fragment) {
    // Two of these styles matter to the tests: the 20px padding leaves a bare margin above the
    // content, and the centring makes a fragment that is too wide overflow to the left as well as
    // to the right.
    return QStringLiteral("<!doctype html>\n<html>\n<head><meta charset=\"utf-8\"></head>\n"
                          "<body style=\"margin:0;padding:20px;background:#f4f4f5;display:flex;"
                          "justify-content:center;\">\n") +
           fragment + QStringLiteral("\n</body>\n</html>\n");
}

// The marker ends up in shownText(), which is how a test tells which of several pages is on show.
QString ticket(const QString& marker) {
    return QStringLiteral("<div style=\"width:300px;background:#fff;color:#000;font:16px monospace;padding:8px\">"
                          "<p>%1</p><p>TOTAL 12,50</p></div>")
        .arg(marker);
}

// Counts device pixels, so the result grows with the screen's scale factor and the tests compare
// it with lower bounds or with zero. The grey value runs from 0 to 255: black text counts, while
// the wrapper's #f4f4f5, at about 244, does not. A null image gives 0, so a check for zero needs
// another one that proves something was drawn.
int darkPixels(const QImage& image) {
    int dark = 0;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            if (qGray(rgb.pixel(x, y)) < 96) {
                ++dark;
            }
        }
    }
    return dark;
}

// An entry missing from /proc means the process is gone and its parent has collected it.
bool processAlive(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) {
        return false;
    }
    // A zombie waiting for its parent has ended all the same.
    const QByteArray line = stat.readAll();
    // The name in parentheses may itself hold a parenthesis, so the last one is the end of it. In
    // "812 (a) b) Z 640" the state is the character two places after that, here Z. When nothing
    // could be read the process counts as alive, and a waiting test polls again instead of passing
    // too early.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || line.mid(close + 2, 1) != "Z";
}

// The process and every process it started, still running.
QList<qint64> processTree(qint64 root) {
    // Parent id to child ids, filled in one pass over /proc. The result is a snapshot, to be taken
    // while the root still runs: once a parent ends, its children are handed to another parent and
    // can no longer be found from it.
    QMultiHash<qint64, qint64> childrenOf;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool numeric = false;
        const qint64 pid = entry.toLongLong(&numeric);
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        // Entries such as "self" are not process ids, and a process may end between the listing
        // and the opening of its file.
        if (!numeric || !stat.open(QIODevice::ReadOnly)) {
            continue;
        }
        // pid (name) state ppid ...: the name may hold spaces, the rest not.
        const QByteArray line = stat.readAll();
        // What follows the name is split at spaces, so "812 (sh) S 640 ..." gives S and 640, and
        // 812 is filed as a child of 640.
        const QList<QByteArray> rest = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (rest.size() > 1) {
            childrenOf.insert(rest[1].toLongLong(), pid);
        }
    }
    QList<qint64> tree{root};
    // The list grows while it is walked: each process adds its children at the end, and they get
    // their own turn later. The size is read again on every round, and an index stays valid when
    // append() moves the storage.
    for (qsizetype i = 0; i < tree.size(); ++i) {
        tree.append(childrenOf.values(tree[i]));
    }
    return tree;
}

// False for an empty list, so a caller first makes sure that its tree holds something.
bool anyAlive(const QList<qint64>& pids) {
    return std::any_of(pids.begin(), pids.end(), processAlive);
}

// A renderer with its view laid out at a known width.
struct Engine {
    // Held by pointer so that a test can delete the webview before the Engine itself goes out of
    // scope.
    std::unique_ptr<EnginePreviewWebview> webview;

    // The generous limit suits a real renderer on a busy machine; the tests of programs that never
    // answer pass a short one.
    explicit Engine(const QString& program = rendererProgram, std::chrono::milliseconds timeout = 20s)
        : webview(std::make_unique<EnginePreviewWebview>(program, timeout)) {
        // The expected image widths are worked out from this 480, so a change here must be carried
        // over to them.
        webview->view()->resize(480, 600);
        webview->view()->show();
    }
    // Deletes the webview first and then runs the event loop briefly, so that what the deletion
    // left queued is handled before the next test begins. A webview already reset by the test does
    // no harm here.
    ~Engine() {
        webview.reset();
        QTest::qWait(20);
    }
    // Blocks until the page is shown or the call ends otherwise. A PreviewEngineError passes
    // through to the test, and some tests count on that.
    void load(const QString& fragment) { test::await(webview->loadHtml(wrapped(fragment))); }
};

}  // namespace

// Qt Test runs the private slots in the order they are declared, and a slot with a _data partner
// once for each row. No webview is shared between tests.
class TstPreviewWebview final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void drawsTheWholePageWithItsText();
    void inlineImageIsDrawn();
    void pageWiderThanTheViewIsShownWhole();
    void pageReachesNothingButItself_data();
    void pageReachesNothingButItself();
    void newerPageSupersedesOlderAndWidthChangeRedraws();
    void rendererThatEndsMidPageFailsItAndIsStartedAgain();
    void engineThatCannotStart_data();
    void engineThatCannotStart();
    void disposeEndsTheRendererAndItsHelpers();
    void stuckRendererIsEndedWithoutHoldingTheInterface();
    void rendererGetsNoneOfTheAgentsSettings();
    void deletedWhileDrawingLetsTheCallGo();
    void rendererEndsWhenItsInputCloses();
};

void TstPreviewWebview::drawsTheWholePageWithItsText() {
    Engine engine;
    // Already true before initialize(): it depends on the program being there, not on it running.
    QVERIFY(engine.webview->hasController());
    test::await(engine.webview->initialize());
    // Taller than the view: the image holds the whole page, not one screenful.
    QString lines;
    // Sixty lines of 16px type take at least 960 pixels, well over the view's 600, so the last
    // line can only be found if the page is drawn beyond the visible part.
    for (int i = 1; i <= 60; ++i) {
        lines += QStringLiteral("<div>Linea %1 CAFE 1,20</div>").arg(i);
    }
    engine.load(ticket(QStringLiteral("Ticket de prueba 4711")) +
                QStringLiteral("<div style=\"font:16px monospace\">%1</div>").arg(lines));

    const QString text = engine.webview->shownText();
    QVERIFY2(text.contains(QStringLiteral("Ticket de prueba 4711")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("Linea 60 CAFE 1,20")));
    const QImage image = engine.webview->shownImage();
    // The image is measured in device pixels, and dividing by the ratio gives the page's own
    // width. Room for the vertical scroll bar is taken off: with a bar of 16, a view of 480 gives
    // a page of 464.
    QCOMPARE(qRound(image.width() / image.devicePixelRatio()), 480 - engine.webview->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    QVERIFY2(image.height() / image.devicePixelRatio() > 60 * 16, qPrintable(QString::number(image.height())));
    // Text is drawn: dark pixels on the white ticket, none in a page's bare margin.
    QVERIFY(darkPixels(image) > 2000);
    // The first 10 rows lie within the wrapper's 20px padding, whatever the scale factor from 1
    // upwards. The count above has already shown that the image is not empty.
    QCOMPARE(darkPixels(image.copy(0, 0, image.width(), 10)), 0);
}

void TstPreviewWebview::inlineImageIsDrawn() {
    // A logo comes inside the page (data:), the one thing besides the page
    // itself that the page may load.
    QImage square(40, 40, QImage::Format_RGB32);
    square.fill(Qt::black);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named, as a buffer has no file name to take it from.
    square.save(&buffer, "PNG");
    Engine engine;
    test::await(engine.webview->initialize());
    // Loaded without wrapped(), whose padding and centring would move the picture. With no margin
    // the square covers 0 to 40 in both directions.
    test::await(engine.webview->loadHtml(
        QStringLiteral("<!doctype html><body style=\"margin:0;background:#fff\"><img src=\"data:image/png;base64,%1\">"
                       "<p>logo</p></body>")
            .arg(QString::fromLatin1(png.toBase64()))));
    const QImage image = engine.webview->shownImage();
    const qreal ratio = image.devicePixelRatio();
    // Page positions are multiplied by the ratio to reach device pixels. (20, 20) is the middle of
    // the black square, and (60, 20) lies 20 pixels to the right of its edge, on the white page.
    QCOMPARE(qGray(image.pixel(qRound(20 * ratio), qRound(20 * ratio))), 0);
    QCOMPARE(qGray(image.pixel(qRound(60 * ratio), qRound(20 * ratio))), 255);
}

void TstPreviewWebview::pageWiderThanTheViewIsShownWhole() {
    // A ticket of more columns than the box holds overflows the centred
    // wrapper on both sides; both of its ends are drawn.
    Engine engine;
    test::await(engine.webview->initialize());
    // Each block is 40 by 40, which makes 1600 dark pixels at scale 1 and leaves room above the
    // 1000 asked for below.
    const QString block = QStringLiteral("<span style=\"display:inline-block;width:40px;height:40px;background:#000\"></span>");
    // 900 is nearly twice the view's 480, and space-between pushes one block to each end of it.
    engine.load(QStringLiteral("<div style=\"min-width:900px;display:flex;justify-content:space-between;background:#fff\">") +
                block + block + QStringLiteral("</div>"));
    const QImage image = engine.webview->shownImage();
    const int width = image.width();
    QVERIFY2(width / image.devicePixelRatio() >= 900, qPrintable(QString::number(width)));
    // A quarter of the image is at least 225 pixels wide, enough to hold the block at that end.
    // Were the page cut on one side, that side's block would be missing and its count would fall
    // short.
    QVERIFY(darkPixels(image.copy(0, 0, width / 4, image.height())) > 1000);
    QVERIFY(darkPixels(image.copy(width - width / 4, 0, width / 4, image.height())) > 1000);
    // Shown scaled to the view's width, without sideways scrolling.
    auto* label = engine.webview->view()->findChild<QLabel*>();
    QVERIFY(label->width() <= engine.webview->view()->width());
}

void TstPreviewWebview::pageReachesNothingButItself_data() {
    // The test fills in both placeholders. The text in "shown" must be on the page at the end and
    // the text in "hidden" must not.
    QTest::addColumn<QString>("fragment");  // {server}: the test's listener, {file}: a local file
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("hidden");

    // A script that ran would replace the paragraph's text, so both the shown and the hidden text
    // would give it away.
    QTest::newRow("script") << QStringLiteral(
        "<p id=\"t\">sin script</p><script>document.getElementById('t').textContent='con script';"
        "document.body.append('escrito');</script>")
                            << QStringLiteral("sin script") << QStringLiteral("con script");
    // "unused" stands nowhere in the fragment, so that check cannot fail here; the number of
    // connections the listener accepted decides this row.
    QTest::newRow("remote image, style, frame and font")
        << QStringLiteral("<p>remoto</p><img src=\"http://{server}/x.png\"><link rel=\"stylesheet\" href=\"http://{server}/s.css\">"
                          "<iframe src=\"http://{server}/f\"></iframe><div style=\"background:url(http://{server}/b.png)\">b</div>"
                          "<style>@font-face{font-family:x;src:url(http://{server}/f.woff)} p{font-family:x}</style>")
        << QStringLiteral("remoto") << QStringLiteral("unused");
    QTest::newRow("local file") << QStringLiteral("<p>local</p><iframe src=\"file://{file}\"></iframe>"
                                                  "<object data=\"file://{file}\"></object><img src=\"file://{file}\">")
                                << QStringLiteral("local") << QStringLiteral("contenido-secreto-93");
    // A jump to about:blank leaves an empty page, so it is the missing "quieto" that would reveal
    // it.
    QTest::newRow("refresh to a page") << QStringLiteral(
        "<meta http-equiv=\"refresh\" content=\"0;url=about:blank\"><p>quieto</p>")
                                       << QStringLiteral("quieto") << QStringLiteral("navegado");
    QTest::newRow("refresh to the network")
        << QStringLiteral("<meta http-equiv=\"refresh\" content=\"0;url=http://{server}/otra\"><p>quieto</p>")
        << QStringLiteral("quieto") << QStringLiteral("unused");
}

void TstPreviewWebview::pageReachesNothingButItself() {
    QFETCH(QString, fragment);
    QFETCH(QString, shown);
    QFETCH(QString, hidden);
    test::SilentListener listener;
    // Port 0 lets the system choose a free one, which serverPort() gives back below.
    QVERIFY(listener.listenOn(loopback, 0));
    QTemporaryDir dir;
    const QString secretPath = dir.filePath(QStringLiteral("secreto.txt"));
    QFile secret(secretPath);
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("contenido-secreto-93\n");
    // Closed before the page is loaded, so that the text is really in the file and a frame that
    // could open it would show it.
    secret.close();

    Engine engine;
    test::await(engine.webview->initialize());
    const QString address = QStringLiteral("%1:%2").arg(loopback).arg(listener.serverPort());
    engine.load(fragment.replace(QStringLiteral("{server}"), address).replace(QStringLiteral("{file}"), secretPath));
    // Time for a refresh, a late request or a frame's load to happen.
    QTest::qWait(700);
    // Drawn again: a page that navigated away would show its new content now.
    engine.webview->view()->resize(400, 600);
    // Attached after resize(), so this counts on the redraw being announced later, from the event
    // loop that wait() runs.
    QSignalSpy redrawn(engine.webview.get(), &EnginePreviewWebview::pageShown);
    QVERIFY(redrawn.wait(10000));

    const QString text = engine.webview->shownText();
    QVERIFY2(text.contains(shown), qPrintable(text));
    QVERIFY2(!text.contains(hidden), qPrintable(text));
    // Comes last, after the pause and the redraw, so that late connections are counted too.
    QCOMPARE(listener.acceptedCount(), 0);
}

void TstPreviewWebview::newerPageSupersedesOlderAndWidthChangeRedraws() {
    Engine engine;
    test::await(engine.webview->initialize());
    QSignalSpy shown(engine.webview.get(), &EnginePreviewWebview::pageShown);
    // Both calls are made without a wait between them, so the second page arrives before the first
    // is shown. The first call must still finish, or whoever awaits it would hang.
    auto older = engine.webview->loadHtml(wrapped(ticket(QStringLiteral("primera"))));
    auto newer = engine.webview->loadHtml(wrapped(ticket(QStringLiteral("segunda"))));
    test::await(std::move(older));  // resumes without error
    test::await(std::move(newer));
    QVERIFY(engine.webview->shownText().contains(QStringLiteral("segunda")));
    // Gives a stray second pageShown time to arrive before the count is taken.
    QTest::qWait(300);
    QCOMPARE(shown.count(), 1);  // the older page was never shown

    // Several widths in a row are drawn once, at the last one.
    engine.webview->view()->resize(700, 600);
    // The three sizes follow each other without returning to the event loop, as they do when a
    // window edge is dragged.
    engine.webview->view()->resize(650, 600);
    engine.webview->view()->resize(620, 600);
    QVERIFY(shown.wait(10000));
    QTest::qWait(500);
    // One for the newer page and one for the three widths together. The pause before it would let
    // a redraw at 700 or 650 show up as a third.
    QCOMPARE(shown.count(), 2);
    const QImage image = engine.webview->shownImage();
    QCOMPARE(qRound(image.width() / image.devicePixelRatio()),
             620 - engine.webview->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent));
    QVERIFY(engine.webview->shownText().contains(QStringLiteral("segunda")));
}

void TstPreviewWebview::rendererThatEndsMidPageFailsItAndIsStartedAgain() {
    Engine engine;
    test::await(engine.webview->initialize());
    const qint64 first = engine.webview->rendererProcessId();
    // Needed before the kill below as well: kill() with 0 would signal the test's own process
    // group.
    QVERIFY(first > 0);
    // A page big enough to be still drawing when the renderer is ended.
    QString big;
    for (int i = 0; i < 3000; ++i) {
        big += QStringLiteral("<p>fila %1</p>").arg(i);
    }
    auto pending = engine.webview->loadHtml(wrapped(big));
    ::kill(static_cast<pid_t>(first), SIGKILL);
    // The waiting call has to fail at once with the preview's own error type, not stay pending on
    // a process that is gone.
    QVERIFY_THROWS_EXCEPTION(PreviewEngineError, test::await(std::move(pending)));

    // The same webview is used without another initialize(), so loading a page is enough to bring
    // up a new renderer, and the changed process id proves it.
    engine.load(ticket(QStringLiteral("de nuevo")));
    QVERIFY(engine.webview->shownText().contains(QStringLiteral("de nuevo")));
    QVERIFY(engine.webview->rendererProcessId() != first);
}

void TstPreviewWebview::engineThatCannotStart_data() {
    QTest::addColumn<QString>("script");  // the renderer's body; empty: no program at all
    QTest::addColumn<bool>("catalan");
    QTest::addColumn<bool>("hasController");
    QTest::addColumn<bool>("initializeFails");
    QTest::addColumn<QString>("pageError");  // what a page's loadHtml says

    const QString noAnswer = QStringLiteral("El motor de la vista previa no respondió a tiempo.");
    // With no program there is no controller and initialize() passes quietly; the missing engine
    // is only reported when a page is loaded.
    QTest::newRow("not installed") << QString() << false << false << false
                                   << QStringLiteral("Este equipo no tiene el motor de la vista previa.");
    QTest::newRow("not installed, in Catalan") << QString() << true << false << false
                                               << QStringLiteral("Aquest equip no té el motor de la vista prèvia.");
    // The script's exit status must come through in the message, here 3.
    QTest::newRow("exits at once") << QStringLiteral("exit 3") << false << true << true
                                   << QStringLiteral("El motor de la vista previa se cerró al iniciarse (código 3).");
    // A line that is not the ready message does not count as an answer, so this ends like any
    // early exit, even with status 0.
    QTest::newRow("says nonsense and exits")
        << QStringLiteral("echo hola; exit 0") << false << true << true
        << QStringLiteral("El motor de la vista previa se cerró al iniciarse (código 0).");
    // With exec, sleep takes over the shell's process, so ending the renderer's id ends the sleep
    // too and leaves no child behind.
    QTest::newRow("never ready") << QStringLiteral("exec sleep 30") << false << true << true << noAnswer;
    // The ready line satisfies initialize(), so the time limit is only met when the page is
    // loaded.
    QTest::newRow("ready, then never draws")
        << QStringLiteral("echo '{\"type\":\"ready\"}'; exec sleep 30") << false << true << false << noAnswer;
}

void TstPreviewWebview::engineThatCannotStart() {
    QFETCH(QString, script);
    QFETCH(bool, catalan);
    QFETCH(bool, hasController);
    QFETCH(bool, initializeFails);
    QFETCH(QString, pageError);
    // Stays in place until the function returns, so messages made at any point of the test are in
    // Catalan. It is created only for the row that asks for it.
    std::optional<test::Catalan> language;
    if (catalan) {
        language.emplace();
        QVERIFY(language->loaded());
    }
    QTemporaryDir dir;
    // For the rows without a script nothing is written here, and the path names a program that
    // does not exist.
    const QString program = dir.filePath(QStringLiteral("vireo-preview"));
    if (!script.isEmpty()) {
        QFile file(program);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n" + script.toUtf8() + "\n");
        file.close();
        // Without the execute permission the script could not be started, and every row would fail
        // for the wrong reason.
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // Short, because some rows wait out the limit; sleeping for 30 seconds outlasts it with ease.
    // Declared after the directory, the engine is destroyed before the script's folder is removed.
    Engine engine(program, 1500ms);
    QCOMPARE(engine.webview->hasController(), hasController);
    bool failed = false;
    try {
        test::await(engine.webview->initialize());
    } catch (const PreviewEngineError&) {
        failed = true;
    }
    QCOMPARE(failed, initializeFails);
    // A page cannot be drawn either (a dead renderer is started again for
    // it), and no renderer is left behind.
    QString error;
    // If the page were drawn after all, the error would stay empty and the comparison below would
    // fail.
    try {
        engine.load(ticket(QStringLiteral("nada")));
    } catch (const PreviewEngineError& e) {
        error = QString::fromStdString(e.what());
    }
    QCOMPARE(error, pageError);
    QCOMPARE(engine.webview->rendererProcessId(), 0);
    QVERIFY(engine.webview->shownText().isEmpty());
}

void TstPreviewWebview::disposeEndsTheRendererAndItsHelpers() {
    Engine engine;
    test::await(engine.webview->initialize());
    engine.load(ticket(QStringLiteral("antes")));
    // Taken while the renderer runs, since its helpers could not be traced back to it afterwards.
    const QList<qint64> tree = processTree(engine.webview->rendererProcessId());
    QVERIFY2(tree.size() > 1, "the engine starts helper processes");

    // A page still being drawn is let go without an error.
    auto pending = engine.webview->loadHtml(wrapped(ticket(QStringLiteral("a medias"))));
    engine.webview->dispose();
    // Returns without throwing, unlike the call whose renderer is killed: letting go on purpose is
    // not an error for the caller.
    test::await(std::move(pending));
    QCOMPARE(engine.webview->rendererProcessId(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!anyAlive(tree), 5000);
    // Disposal is final: a later page is refused and starts no new renderer, while the last page
    // drawn stays readable.
    QVERIFY_THROWS_EXCEPTION(PreviewEngineError, engine.load(ticket(QStringLiteral("despues"))));
    QVERIFY(engine.webview->shownText().contains(QStringLiteral("antes")));
}

void TstPreviewWebview::stuckRendererIsEndedWithoutHoldingTheInterface() {
    // The interface and the job runner share the thread that lets the
    // renderer go: one that no longer answers must not hold it.
    Engine engine;
    test::await(engine.webview->initialize());
    const qint64 renderer = engine.webview->rendererProcessId();
    // SIGSTOP cannot be caught or ignored, so the renderer stays alive but deaf to any request to
    // close.
    QCOMPARE(::kill(static_cast<pid_t>(renderer), SIGSTOP), 0);
    QElapsedTimer held;
    held.start();
    engine.webview->dispose();
    // Measured before the event loop runs again, so it covers just the time dispose() kept the
    // calling thread.
    QVERIFY2(held.elapsed() < 1000, qPrintable(QStringLiteral("dispose took %1 ms").arg(held.elapsed())));
    // Ended by force a few seconds later, behind the interface's back.
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(renderer), 10000);
}

void TstPreviewWebview::rendererGetsNoneOfTheAgentsSettings() {
    // The update password and the error-report destination stay with the agent.
    qputenv("VIREO_UPDATE_PASSWORD", "secreto-de-prueba");
    // The variable is set before this and stays until initialize() has returned, so it is in the
    // agent's environment whenever the renderer is started.
    Engine engine;
    test::await(engine.webview->initialize());
    // Removed before the checks, as a failed one returns from the test at once and would leave it
    // set for the tests that follow.
    qunsetenv("VIREO_UPDATE_PASSWORD");
    QFile environment(QStringLiteral("/proc/%1/environ").arg(engine.webview->rendererProcessId()));
    QVERIFY(environment.open(QIODevice::ReadOnly));
    // The kernel keeps the environment as NUL-separated "NAME=value" entries, as handed over when
    // the program was started.
    const QList<QByteArray> variables = environment.readAll().split('\0');
    QVERIFY(std::none_of(variables.begin(), variables.end(),
                         [](const QByteArray& variable) { return variable.startsWith("VIREO_"); }));
    // Shows that the environment was filtered and not simply emptied, and that the check above had
    // entries to look at.
    QVERIFY(std::any_of(variables.begin(), variables.end(),
                        [](const QByteArray& variable) { return variable.startsWith("PATH="); }));
    // And it still draws.
    engine.load(ticket(QStringLiteral("sin secretos")));
    QVERIFY(engine.webview->shownText().contains(QStringLiteral("sin secretos")));
}

void TstPreviewWebview::deletedWhileDrawingLetsTheCallGo() {
    // The screen that owns the preview may be closed while a page is drawn.
    Engine engine;
    test::await(engine.webview->initialize());
    // Read now, as there is no object left to ask once the webview is deleted.
    const qint64 renderer = engine.webview->rendererProcessId();
    auto pending = engine.webview->loadHtml(wrapped(ticket(QStringLiteral("cerrando"))));
    // Deletes the webview while its call is still waiting. The call must come back within a second
    // and without an error, touching nothing of the deleted object.
    engine.webview.reset();
    test::await(std::move(pending), 1000);
    QTRY_VERIFY_WITH_TIMEOUT(!processAlive(renderer), 5000);
}

void TstPreviewWebview::rendererEndsWhenItsInputCloses() {
    // What happens when the agent ends without a word, or crashes.
    QProcess renderer;
    // Error output is thrown away, so it neither piles up unread nor clutters the test's log.
    renderer.setStandardErrorFile(QProcess::nullDevice());
    renderer.start(rendererProgram, {});
    QVERIFY(renderer.waitForStarted());
    // Output may arrive in pieces, so it takes a complete line to stop waiting. The macro repeats
    // the condition, and each round blocks for at most 100 ms.
    QTRY_VERIFY_WITH_TIMEOUT(renderer.canReadLine() || (renderer.waitForReadyRead(100) && renderer.canReadLine()),
                             20000);
    QCOMPARE(renderer.readLine().trimmed(), QByteArray(R"({"type":"ready"})"));
    const QList<qint64> tree = processTree(renderer.processId());
    // The renderer sees the end of its standard input, just as it would if the process holding the
    // other end were gone.
    renderer.closeWriteChannel();
    QVERIFY(renderer.waitForFinished(10000));
    // Along with the exit code 0 this means the renderer left by itself and was not ended by a
    // signal.
    QCOMPARE(renderer.exitStatus(), QProcess::NormalExit);
    QCOMPARE(renderer.exitCode(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!anyAlive(tree), 5000);
}

// The views are widgets, so the tests need a full application object.
QTEST_MAIN(TstPreviewWebview)
#include "tst_preview_webview.moc"
