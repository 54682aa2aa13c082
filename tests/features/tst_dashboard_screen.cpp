/*
 * Opens a dashboard screen on a real session that talks to a simulated POS server, then compares
 * what its widgets show with expected figures, texts and positions. Most tests follow one path:
 * build a server fixture, start the server, start the session through Desk, open the screen,
 * change the feed or the server, and read labels back by object name. Two groups skip the screen
 * and check the pure rules for figures and grid columns. Others cover test printing, where the
 * busy counter and the current toast are the state to watch. Qt Test runs each "_data" slot before
 * its namesake, which then runs once per row.
 */
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include "app/activity_feed.h"
#include "app/busy_controller.h"
#include "app/current_screen.h"
#include "app/session_controller.h"
#include "core/storage/activity_log_store.h"
#include "core/storage/credential_store.h"
#include "core/utils/errors.h"
#include "features/dashboard/dashboard_figures.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/dashboard/stat_card.h"
#include "features/common/test_print_action.h"
#include "support/await.h"
#include "support/catalan.h"
#include "support/in_memory_secure_store.h"
#include "support/session_desk.h"
#include "theme/theme.h"
#include "widgets/status_dot.h"
#include "widgets/toast.h"
#include "widgets/vireo_badge.h"
#include "widgets/vireo_button.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

using test::toastText;

// The simulated servers and the sessions of this file meet on this loopback address. Each test has
// its own token, and its server stops when it goes out of scope, so the next test can listen here
// again.
const std::string kHost = "127.0.0.61";

// One printer of the server's configuration, as the server writes it.
tpvsim::Json printerJson(int id, const char* name, bool active = true, bool paused = false) {
    // The port follows from the id, so printer 2 is written with port 9102 and no two printers of
    // one list share an address.
    tpvsim::Json printer = {{"id", id},          {"center_id", 1},          {"name", name},
                            {"function", "caja"}, {"host", "127.0.0.1"},     {"port", 9100 + id},
                            {"width_mm", 80},     {"drawer_enabled", false}, {"cut_enabled", true},
                            {"profile", "termica"}, {"active", active}};
    // The key is left out altogether for a printer that is not paused. It is independent of
    // "active": Barra in figuresOnScreen_data is active and paused at once, and must not count as
    // an active printer.
    if (paused) printer["paused_at"] = "2026-01-10T09:00:00Z";
    return printer;
}

// An activity row `daysAgo` days before now (0: now, which is always today).
struct Entry {
    int daysAgo;
    JobResultStatus status;
    QString printer;
};

// n goes into the job id alone, so callers pass a different n for each row of one log. Whole days
// are subtracted from the local time, so a value of 1 gives the same time yesterday, which is
// another calendar day at whatever hour the test runs.
JobActivityEntry entryAt(const Entry& e, int n) {
    JobActivityEntry entry;
    entry.jobId = QStringLiteral("job-%1").arg(n);
    entry.printerName = e.printer;
    entry.status = e.status;
    entry.occurredAt = DateTime::fromQDateTime(QDateTime::currentDateTime().addDays(-e.daysAgo));
    return entry;
}

// A dashboard over a real session against the POS server double, with an
// activity file of its own.
struct Desk : test::SessionDesk {
    // The base class is built first, so its temporary directory already exists when the path is
    // formed. Members are destroyed in reverse order: the screen goes first, while the feed, the
    // current screen and the busy counter it works with are still there.
    ActivityLogStore activityLog{dir.filePath(QStringLiteral("activity_log.json"))};
    CurrentScreen current;
    std::unique_ptr<DashboardScreen> screen;

    // With a token the session loads the server's configuration; without one
    // it stays unpaired and has none.
    bool startSession(const char* token) {
        // These options are what sets this version apart from the base one it hides: the session
        // gets this desk's activity file, and the printing hold is zero, so
        // followsTheFeedAndTheConfiguration can wait for the printing figure to drop back to 0.
        SessionOptions options;
        options.activityLog = &activityLog;
        options.printingHold = 0ms;
        return SessionDesk::startSession(token, kHost.c_str(), options);
    }
    void open(QSize size = {1100, 2000}) {
        // The session is dereferenced here, so startSession has to come first. Most tests seed or
        // change data after this call and thereby check updates of a screen that already exists.
        screen = std::make_unique<DashboardScreen>(*session, session->activityFeed(), current, busy);
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
    }
    // The rows reach the feed as a restart would read them back.
    void seedActivity(const QList<Entry>& newestFirst) {
        // The list is walked backwards, so the oldest row is appended first and the newest last,
        // as in a log that grew over time. With three entries the appends are job-2, job-1 and
        // job-0, and the newest also gets the latest clock reading.
        for (int i = int(newestFirst.size()) - 1; i >= 0; --i) {
            test::await(activityLog.append(entryAt(newestFirst.at(i), i)));
        }
        // Loading starts once every append has finished, and it is awaited too, so callers can
        // compare the figures on the next line without polling.
        test::await(session->activityFeed().loadPersistedActivity());
    }
    template <typename T>
    T* find(const QString& name) const {
        // The search goes through all descendants and gives null when neither name nor type fits.
        // The helpers below dereference the result at once, so they are for widgets that must
        // exist.
        return screen->findChild<T*>(name);
    }
    QString stat(const char* card, const char* part = "statValue") const {
        // The label names are the same in every card, so the card is found first and the label is
        // looked up inside it. The default part is the large value; "statCaption" and "statLabel"
        // reach the other texts.
        return find<StatCard>(QString::fromLatin1(card))->findChild<QLabel*>(QString::fromLatin1(part))->text();
    }
    QWidget* printerRow(int id) const { return find<QWidget>(QStringLiteral("printerRow-%1").arg(id)); }
    // Every row names its button "testPrintButton", so the id in the row's name is what tells one
    // button from another.
    VireoButton* testButton(int id) const {
        return printerRow(id)->findChild<VireoButton*>(QStringLiteral("testPrintButton"));
    }
    // The texts of one label in each row, top to bottom.
    QStringList column(const char* row, const char* label) const {
        // The row argument is a regular expression. "^printerRow-" takes the rows of all ids at
        // once, while "^activityRow$" takes exactly that name.
        QList<QWidget*> rows = screen->findChildren<QWidget*>(QRegularExpression(QString::fromLatin1(row)));
        // findChildren gives the order of the object tree, not of the layout, so the rows are
        // sorted by height on the screen. y() is relative to the parent, so the rows compared must
        // share one container.
        std::sort(rows.begin(), rows.end(), [](QWidget* a, QWidget* b) { return a->y() < b->y(); });
        QStringList texts;
        for (QWidget* r : rows) texts << r->findChild<QLabel*>(QString::fromLatin1(label))->text();
        return texts;
    }
};

int testJobsFor(const tpvsim::TpvSim& sim, int printerId) {
    // The job list is kept in a local so that begin() and end() belong to the same array.
    const tpvsim::Json jobs = sim.jobs();
    return int(std::count_if(jobs.begin(), jobs.end(),
                             [&](const tpvsim::Json& job) { return job["printer_id"] == printerId; }));
}

using Prepare = std::function<void(tpvsim::TpvSim&)>;

QStringList texts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list << QString::fromUtf8(item);
    return list;
}

// Without a list the state has no configuration at all; with an empty list it has one that holds
// no printers. The figures tell the two apart: the first case expects default figures, the second
// still counts as connected.
SessionState sessionWith(SessionStatus status, std::optional<QList<Printer>> printers) {
    SessionState state;
    state.status = status;
    if (printers) {
        state.config = HardwareConfig{};
        state.config->printers = *printers;
    }
    return state;
}

// The two flags are set independently, which allows a printer that is active and paused. A printer
// that is not paused keeps an empty pausedAt.
Printer printer(bool active, bool paused) {
    Printer p;
    p.active = active;
    if (paused) p.pausedAt = DateTime::parse(QStringLiteral("2026-03-09T10:00:00"));
    return p;
}

// In contrast to entryAt the time is fixed by the caller, so a row can be placed minutes from
// midnight. Job id and printer name stay at their defaults, since the figures depend on status and
// time.
JobActivityEntry rowAt(const QString& localTime, JobResultStatus status) {
    JobActivityEntry entry;
    entry.status = status;
    entry.occurredAt = DateTime::parse(localTime);
    return entry;
}

}  // namespace

// QTest::addColumn and QFETCH carry values through the meta-type system, so every custom column
// type is declared here. The macro specialises a template and has to stand at global scope,
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Entry)
Q_DECLARE_METATYPE(AppScreen)
Q_DECLARE_METATYPE(Prepare)
Q_DECLARE_METATYPE(SessionState)
Q_DECLARE_METATYPE(ActivityFeedState)
Q_DECLARE_METATYPE(DashboardFigures)

class TestDashboardScreen final : public QObject {
    Q_OBJECT

    // As the agent runs in Spanish: the forms of the texts with a count.
    test::Spanish m_spanish;

private Q_SLOTS:
    // Every control a keyboard reaches can be named by a screen reader.
    void everyFocusableControlHasAName() {
        tpvsim::TpvSim sim(test::simFixture("tok-a11y"));
        QVERIFY(sim.start(kHost));
        Desk d;
        // A paired session gives the screen its printer rows, so their test buttons are examined
        // along with the links.
        QVERIFY(d.startSession("tok-a11y"));
        d.open();
        QCOMPARE(test::keyboardProblems(d.screen.get()), QStringList());
    }

    // Qt Test calls this once before the first test, wherever it stands in the class. Fonts and
    // style sheet are in place before any screen is built and measured.
    void initTestCase() {
        loadFonts();
        qApp->setStyleSheet(applicationStyleSheet());
        QVERIFY(m_spanish.loaded());
    }
    // Runs before every test and every data row. A toast left by the previous row would otherwise
    // be read by toastText() or break the checks that no toast exists; deleting null does nothing.
    void init() { delete currentToast(); }

    void figures_data() {
        QTest::addColumn<SessionState>("session");
        QTest::addColumn<ActivityFeedState>("feed");
        QTest::addColumn<DashboardFigures>("expected");
        // One usable printer, one active but paused, one inactive: 1 active out of 3 in the rows
        // below.
        const QList<Printer> three = {printer(true, false), printer(true, true), printer(false, false)};
        // Just after midnight: a row of 23:50 belongs to yesterday.
        const QList<JobActivityEntry> rows = {
            rowAt(QStringLiteral("2026-03-10T00:20:00"), JobResultStatus::sent),
            rowAt(QStringLiteral("2026-03-10T00:05:00"), JobResultStatus::failed),
            rowAt(QStringLiteral("2026-03-10T00:00:00"), JobResultStatus::uncertain),
            rowAt(QStringLiteral("2026-03-09T23:50:00"), JobResultStatus::sent),
            rowAt(QStringLiteral("2025-03-10T00:10:00"), JobResultStatus::failed)};  // a year before
        QTest::newRow("ready without configuration")
            << sessionWith(SessionStatus::ready, std::nullopt) << ActivityFeedState{} << DashboardFigures{};
        QTest::newRow("a paused printer counts in the total only")
            << sessionWith(SessionStatus::ready, three) << ActivityFeedState{}
            << DashboardFigures{true, 1, 3, 0, 0, 0, 0, 0};
        // Same printers as the row above, but the session is still loading. Just the first field
        // turns false; the counts 1 and 3 stay.
        QTest::newRow("a kept configuration while loading is not a connection")
            << sessionWith(SessionStatus::loadingConfig, three) << ActivityFeedState{}
            << DashboardFigures{false, 1, 3, 0, 0, 0, 0, 0};
        // With now at 00:30 on 10 March 2026, the rows of 00:20, 00:05 and 00:00 count: 3 today,
        // one of each status. The 23:50 row is only 40 minutes old but belongs to the day before,
        // and the last row matches day and month but not the year. Midnight itself belongs to the
        // new day, and the job id in the feed gives 1 printing.
        QTest::newRow("printing and today's rows by calendar day")
            << sessionWith(SessionStatus::ready, QList<Printer>{})
            << ActivityFeedState{rows, QStringLiteral("job-9")} << DashboardFigures{true, 0, 0, 1, 3, 1, 1, 1};
    }
    void figures() {
        QFETCH(SessionState, session);
        QFETCH(ActivityFeedState, feed);
        QFETCH(DashboardFigures, expected);
        // compute takes the time as an argument, so the result does not depend on the clock of the
        // machine running the test.
        const QDateTime now(QDate(2026, 3, 10), QTime(0, 30));
        QVERIFY(DashboardFigures::compute(session, feed, now) == expected);
    }

    void statGridRule_data() {
        QTest::addColumn<int>("innerWidth");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        // The cards share what the 16 pixel gaps leave: (1000 - 3 × 16) / 4 = 238, and for the
        // next row (500 - 16) / 2 = 242.
        QTest::newRow("1000") << 1000 << 4 << 238;
        QTest::newRow("500") << 500 << 2 << 242;
        QTest::newRow("150: one column, however narrow") << 150 << 1 << 150;
        // Two columns would leave (411 - 16) / 2 = 197.5 for each card. One pixel more gives two
        // of 198, so this row and the next pin both sides of the step.
        QTest::newRow("411: not yet two") << 411 << 1 << 411;
        QTest::newRow("412: two") << 412 << 2 << 198;
        QTest::newRow("2000: four at most") << 2000 << 4 << 488;
    }
    void statGridRule() {
        QFETCH(int, innerWidth);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        // The inner parentheses are needed: the preprocessor does not treat braces as grouping and
        // would split the macro argument at the comma between columns and cardWidth.
        QVERIFY((DashboardScreen::statGrid(innerWidth) == DashboardScreen::StatGrid{columns, cardWidth}));
    }

    void statGrid_data() {
        QTest::addColumn<int>("openedAt");  // the width the screen is built with, then resized from
        QTest::addColumn<int>("screenWidth");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("cardWidth");
        // Inner width = screen width − 2 × side margin (44 wide, 16 compact).
        QTest::newRow("inner 1000: 4 of 238") << 1088 << 1088 << false << 4 << 238;
        QTest::newRow("inner 500: 2 of 242") << 532 << 532 << true << 2 << 242;
        // Goes from the wide layout to the compact one: the margins shrink to 16, and the single
        // card gets 360 - 32 = 328.
        QTest::newRow("a phone-wide screen: one column across") << 1088 << 360 << true << 1 << 328;
        // 900 - 256 leaves a screen of 644 and an inner width of 612. Two cards get (612 - 16) / 2
        // = 298; three would get barely 193 each, less than the 198 at which a second column is
        // first allowed.
        QTest::newRow("a 900 window beside the 256 sidebar") << 1088 << 644 << true << 2 << 298;
        // Goes from compact to wide. The margins grow to 44, so the 76 pixels gained on the screen
        // add just 20 inside: 612 becomes 632, enough for (632 - 32) / 3 = 200.
        QTest::newRow("720 is wide: inner 632, 3 of 200") << 644 << 720 << false << 3 << 200;
        QTest::newRow("never more than four columns") << 360 << 1400 << false << 4 << 316;
    }
    void statGrid() {
        QFETCH(int, openedAt);
        QFETCH(int, screenWidth);
        QFETCH(bool, compact);
        QFETCH(int, columns);
        QFETCH(int, cardWidth);
        tpvsim::TpvSim sim(test::simFixture("tok-g"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-g"));
        // The height keeps the whole page in view. A vertical scroll bar would take width from the
        // page and upset every number of the row.
        d.open(QSize(openedAt, 2400));
        d.screen->resize(screenWidth, 2400);
        // A resize is laid out by the event loop.
        QTRY_COMPARE(d.screen->statColumns(), columns);
        // The column count and the card width are both polled, so the positions below are read
        // once the new layout has been applied.
        QTRY_COMPARE(d.find<StatCard>(QStringLiteral("statConnection"))->width(), cardWidth);
        auto* scroll = d.screen->findChild<QScrollArea*>();
        QVERIFY(!scroll->verticalScrollBar()->isVisible());  // the whole width is the page's
        QCOMPARE(d.screen->isCompact(), compact);
        const int side = compact ? 16 : 44;
        const QWidget* page = scroll->widget();
        // The order matters: the index of a name decides the row and column in which its card is
        // expected.
        const char* names[] = {"statConnection", "statActivePrinters", "statPrintingNow", "statToday"};
        QList<QRect> cards;
        for (const char* name : names) {
            auto* card = d.find<StatCard>(QString::fromLatin1(name));
            // Cards sit inside other widgets, so their corners are mapped to the page to be
            // comparable with each other and with the two lists below.
            cards << QRect(card->mapTo(page, QPoint(0, 0)), card->size());
        }
        for (int i = 0; i < cards.size(); ++i) {
            QCOMPARE(cards[i].width(), cardWidth);
            // The second card of the 532 wide screen, for example, starts at 16 + 1 × (242 + 16) =
            // 274.
            QCOMPARE(cards[i].x(), side + (i % columns) * (cardWidth + 16));
            // A card that is not first in its row lines up with its left neighbour. One that
            // starts a row sits 16 below the last card of the row above; with three columns card 3
            // is measured against card 2. QRect::bottom() is the last pixel inside the rectangle,
            // hence the extra 1.
            if (i % columns != 0) QCOMPARE(cards[i].y(), cards[i - 1].y());
            else if (i > 0) QCOMPARE(cards[i].y(), cards[i - 1].bottom() + 1 + 16);
        }

        // Below the grid: side by side 11 : 10 and top-aligned when wide, one
        // above the other across the page when compact.
        auto* printers = d.find<QWidget>(QStringLiteral("dashboardPrintersCard"));
        auto* activity = d.find<QWidget>(QStringLiteral("dashboardActivityCard"));
        const QRect p(printers->mapTo(page, QPoint(0, 0)), printers->size());
        const QRect a(activity->mapTo(page, QPoint(0, 0)), activity->size());
        const int inner = screenWidth - 2 * side;
        QVERIFY(p.top() > cards.last().bottom());
        if (compact) {
            QCOMPARE(p.width(), inner);
            QCOMPARE(a.width(), inner);
            QCOMPARE(a.top(), p.bottom() + 1 + 16);
        } else {
            QCOMPARE(a.top(), p.top());
            QCOMPARE(p.width() + 16 + a.width(), inner);
            // An exact 11 : 10 split is seldom a whole number. Moving one pixel from one card to
            // the other changes this difference by 10 + 11 = 21, so the limit leaves room for
            // rounding. For an inner width of 1000, 984 is shared; 515 and 469 give 5150 - 5159 =
            // -9.
            QVERIFY2(std::abs(p.width() * 10 - a.width() * 11) <= 21,
                     qPrintable(QStringLiteral("%1 : %2").arg(p.width()).arg(a.width())));
        }
    }

    void figuresOnScreen_data() {
        QTest::addColumn<QByteArray>("printers");  // the server's list; empty: not paired
        QTest::addColumn<QList<Entry>>("entries");  // newest first
        QTest::addColumn<bool>("printing");
        QTest::addColumn<QString>("connection");
        QTest::addColumn<QString>("active");
        QTest::addColumn<QString>("printingNow");
        QTest::addColumn<QString>("today");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("listedPrinters");
        QTest::addColumn<QStringList>("listedActivity");
        QTest::addColumn<QStringList>("listedTimes");
        QTest::addColumn<QStringList>("listedBadges");
        // Caja is active, Barra active but paused and Cocina inactive, which gives "1 / 3"
        // although all three are listed.
        const QByteArray three = QByteArray::fromStdString(
            tpvsim::Json::array({printerJson(1, "Caja"), printerJson(2, "Barra", true, true),
                                 printerJson(3, "Cocina", false)})
                .dump());
        const QString none = QStringLiteral("0 enviados · 0 inciertos · 0 fallidos");
        QTest::newRow("no configuration") << QByteArray() << QList<Entry>{} << false << "Sin conexión"
                                          << "0 / 0" << "0" << "0 trabajos" << none << QStringList{}
                                          << QStringList{} << QStringList{} << QStringList{};
        // Two of the three rows are from today, so the total is 2. Cocina's uncertain job of
        // yesterday is listed with "hace 1 d" but leaves the caption at "0 inciertos". The caption
        // also mixes forms: 1 takes the singular, 0 the plural.
        QTest::newRow("a paused printer; yesterday listed but not counted")
            << three
            << QList<Entry>{{0, JobResultStatus::failed, QStringLiteral("Barra")},
                            {0, JobResultStatus::sent, QStringLiteral("Caja")},
                            {1, JobResultStatus::uncertain, QStringLiteral("Cocina")}}
            << true << "Conectado" << "1 / 3" << "1" << "2 trabajos" << "1 enviado · 0 inciertos · 1 fallido"
            << texts({"Caja", "Barra", "Cocina"}) << texts({"Barra", "Caja", "Cocina"})
            << texts({"hace un momento", "hace un momento", "hace 1 d"}) << texts({"Fallido", "Enviado", "Incierto"});
        QTest::newRow("only yesterday: nothing today")
            << three << QList<Entry>{{1, JobResultStatus::sent, QStringLiteral("Caja")}} << false << "Conectado"
            << "1 / 3" << "0" << "0 trabajos" << none << texts({"Caja", "Barra", "Cocina"})
            << texts({"Caja"}) << texts({"hace 1 d"}) << texts({"Enviado"});
        QList<Entry> seven;
        // P1 is the newest and P7 the oldest. The count covers all seven, while the list stops
        // after P5.
        for (int i = 1; i <= 7; ++i) seven << Entry{0, JobResultStatus::sent, QStringLiteral("P%1").arg(i)};
        QTest::newRow("more than five: the five newest")
            << QByteArray::fromStdString(tpvsim::Json::array({printerJson(1, "Caja")}).dump()) << seven << false
            << "Conectado" << "1 / 1" << "0" << "7 trabajos" << "7 enviados · 0 inciertos · 0 fallidos"
            << texts({"Caja"}) << texts({"P1", "P2", "P3", "P4", "P5"})
            << QStringList(5, QStringLiteral("hace un momento")) << QStringList(5, QStringLiteral("Enviado"));
    }
    // The panel counts and lists what the activity screen lists: jobs of an
    // earlier run today, read back from the activity file when the panel is
    // first shown, with singular and plural forms.
    void earlierRunsOfTodayAreCounted() {
        tpvsim::TpvSim sim(test::simFixture("tok-h"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-h"));
        test::await(d.activityLog.append(entryAt(Entry{0, JobResultStatus::sent, QStringLiteral("Caja")}, 1)));
        test::await(d.activityLog.append(entryAt(Entry{1, JobResultStatus::failed, QStringLiteral("Caja")}, 2)));
        // Shows that the session has not read the file by itself, so the rows found later come
        // from opening the screen.
        QVERIFY(d.session->activityFeed().state().rows.isEmpty());
        d.open();
        // Polled, because the screen loads the file asynchronously after it opens.
        QTRY_COMPARE(d.stat("statToday"), QStringLiteral("1 trabajo"));
        QCOMPARE(d.stat("statToday", "statCaption"), QStringLiteral("1 enviado · 0 inciertos · 0 fallidos"));
        // Yesterday's failed job appears here as a second row although the figures above leave it
        // out.
        QCOMPARE(d.column("activityRow", "activityPrinter").size(), 2);
    }

    void figuresOnScreen() {
        QFETCH(QByteArray, printers);
        QFETCH(QList<Entry>, entries);
        QFETCH(bool, printing);
        QFETCH(QString, connection);
        QFETCH(QString, active);
        QFETCH(QString, printingNow);
        QFETCH(QString, today);
        QFETCH(QString, caption);
        QFETCH(QStringList, listedPrinters);
        QFETCH(QStringList, listedActivity);
        QFETCH(QStringList, listedTimes);
        QFETCH(QStringList, listedBadges);
        tpvsim::Json fixture = test::simFixture("tok-f");
        // Only the printers are replaced; the rest of the fixture's configuration stays. An empty
        // value leaves the fixture alone, since that row starts without a token and never loads
        // it.
        if (!printers.isEmpty()) fixture["config"]["printers"] = tpvsim::Json::parse(printers.toStdString());
        tpvsim::TpvSim sim(fixture);
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession(printers.isEmpty() ? nullptr : "tok-f"));
        d.open();
        // What arrives after the screen is built reaches it as well.
        d.seedActivity(entries);
        if (printing) {
            HardwareJob job;
            job.id = QStringLiteral("job-now");
            // The feed is told directly, as if a job had just started, so the printing figure can
            // be checked without sending a job through the server.
            d.session->activityFeed().onActivityUpdate(JobActivityUpdate::printing(job));
        }

        // From here on nothing is polled: the screen has to be up to date by the time the feed
        // calls have returned.
        QCOMPARE(d.stat("statConnection"), connection);
        // The dot is tied to the expected text: green and pulsing when connected, red and still
        // otherwise.
        const bool connected = connection == QLatin1String("Conectado");
        auto* dot = d.find<StatusDot>(QStringLiteral("statDot"));
        QCOMPARE(dot->color(), connected ? colors::success : colors::danger);
        QCOMPARE(dot->pulsing(), connected);
        QCOMPARE(d.stat("statActivePrinters"), active);
        QCOMPARE(d.stat("statPrintingNow"), printingNow);
        QCOMPARE(d.stat("statToday"), today);
        QCOMPARE(d.stat("statToday", "statCaption"), caption);
        QCOMPARE(d.column("^printerRow-", "printerName"), listedPrinters);
        QCOMPARE(d.column("^activityRow$", "activityPrinter"), listedActivity);
        QCOMPARE(d.column("^activityRow$", "activityTime"), listedTimes);
        QCOMPARE(d.column("^activityRow$", "activityBadge"), listedBadges);
        // Each placeholder text is visible exactly when its list is empty.
        QCOMPARE(d.find<QLabel>(QStringLiteral("noPrintersText"))->isVisible(), listedPrinters.isEmpty());
        QCOMPARE(d.find<QLabel>(QStringLiteral("noActivityText"))->isVisible(), listedActivity.isEmpty());
        // The fixtures number their printers from 1 without gaps, so the list size gives the ids.
        // Paused and inactive printers need a working test button too.
        for (int id = 1; id <= int(listedPrinters.size()); ++id) QVERIFY(d.testButton(id)->hasAction());
    }

    void linksSetTheCurrentScreen_data() {
        QTest::addColumn<QString>("link");
        QTest::addColumn<AppScreen>("screen");
        QTest::newRow("Gestionar") << "managePrintersLink" << AppScreen::printers;
        QTest::newRow("Ver todo") << "showAllActivityLink" << AppScreen::activity;
    }
    void linksSetTheCurrentScreen() {
        QFETCH(QString, link);
        QFETCH(AppScreen, screen);
        Desk d;
        // No server is started: the links have to work for an unpaired session as well.
        QVERIFY(d.startSession(nullptr));
        d.open();
        // Checks the starting point, so the change seen after the click must come from the link.
        QCOMPARE(d.current.state(), AppScreen::dashboard);
        QTest::mouseClick(d.find<QPushButton>(link), Qt::LeftButton);
        QCOMPARE(d.current.state(), screen);
    }

    void testPrintFromTheList_data() {
        QTest::addColumn<Prepare>("prepare");
        QTest::addColumn<QString>("toast");
        QTest::addColumn<int>("jobs");  // test jobs the server created for the printer
        QTest::newRow("sent") << Prepare([](tpvsim::TpvSim&) {}) << "Prueba enviada a Caja" << 1;
        // The configuration is emptied after the screen has loaded it, so the button clicked
        // belongs to a printer the server no longer knows.
        QTest::newRow("printer deleted on the server meanwhile")
            << Prepare([](tpvsim::TpvSim& sim) { sim.changeConfig({{"printers", tpvsim::Json::array()}}); })
            << "No se pudo enviar la prueba: Impresora no encontrada." << 0;
        QTest::newRow("server failure") << Prepare([](tpvsim::TpvSim& sim) {
            tpvsim::Fault fault;
            // The message set here is expected word for word after the common prefix, so the user
            // reads the server's own reason.
            fault.status = 503;
            fault.message = "Servidor en mantenimiento.";
            sim.setFault("printer_test", fault);
        }) << "No se pudo enviar la prueba: Servidor en mantenimiento."
                                        << 0;
    }
    void testPrintFromTheList() {
        QFETCH(Prepare, prepare);
        QFETCH(QString, toast);
        QFETCH(int, jobs);
        tpvsim::TpvSim sim(test::simFixture("tok-t"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-t"));
        d.open();
        prepare(sim);
        QList<int> counts;
        // Every change of the counter is recorded, not just its final value, which would be 0 even
        // if the print had never been counted.
        connect(&d.busy, &BusyController::stateChanged, this, [&] { counts << d.busy.state(); });
        QTest::mouseClick(d.testButton(1), Qt::LeftButton);
        QTRY_COMPARE(toastText(), toast);
        // The toast must sit in the window from which the print was started.
        QCOMPARE(currentToast()->window(), d.screen.get());
        QCOMPARE(testJobsFor(sim, 1), jobs);
        QCOMPARE(counts, (QList<int>{1, 0}));  // under the busy counter, and out of it again
    }

    void nothingShownOnceTheScreenIsGone_data() {
        QTest::addColumn<Prepare>("prepare");
        QTest::newRow("sent") << Prepare([](tpvsim::TpvSim&) {});
        QTest::newRow("refused") << Prepare([](tpvsim::TpvSim& sim) {
            sim.changeConfig({{"printers", tpvsim::Json::array()}});
        });
    }
    void nothingShownOnceTheScreenIsGone() {
        QFETCH(Prepare, prepare);
        tpvsim::TpvSim sim(test::simFixture("tok-n"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-n"));
        prepare(sim);
        // The answer is held back for 300 ms, once, which leaves time to delete the widget while
        // the request is still under way.
        tpvsim::Fault slow;
        slow.kind = tpvsim::Fault::Kind::delay;
        slow.delayMs = 300;
        slow.times = 1;
        sim.setFault("printer_test", slow);
        auto* screen = new QWidget();
        screen->show();
        // The function is called directly, with a plain widget in the role of the screen. A QCoro
        // task runs at once up to its first suspension, so the counter already stands at 1 on the
        // next line, before anything is awaited.
        auto task = runTestPrint(screen, *d.session, d.busy, 1, QStringLiteral("Caja"));
        QCOMPARE(d.busy.state(), 1);
        delete screen;
        test::await(std::move(task));  // a refusal is not raised either
        // The counter has to be released although the widget that started the print is gone;
        // otherwise the application would stay busy.
        QCOMPARE(d.busy.state(), 0);
        QVERIFY(currentToast() == nullptr);
    }

    void withoutASessionTheFailureReachesTheCaller() {
        Desk d;
        QVERIFY(d.startSession(nullptr));
        QWidget screen;
        screen.show();
        // A missing session is not turned into a toast as a server refusal is: the StateError
        // passes through the task to whoever awaits it. The counter must return to 0 on this path
        // too.
        QVERIFY_THROWS_EXCEPTION(StateError, test::await(runTestPrint(&screen, *d.session, d.busy, 1,
                                                                      QStringLiteral("Caja"))));
        QCOMPARE(d.busy.state(), 0);
        QVERIFY(currentToast() == nullptr);
    }

    // The screen follows the feed and the configuration it shows; a session
    // change that touches neither rebuilds nothing.
    void followsTheFeedAndTheConfiguration() {
        tpvsim::TpvSim sim(test::simFixture("tok-o"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-o"));
        d.open();
        d.seedActivity({{0, JobResultStatus::sent, QStringLiteral("Caja")}});
        // A QPointer turns null when its widget is deleted, so these pointers reveal whether the
        // screen kept or rebuilt its rows.
        const QPointer<VireoButton> button = d.testButton(1);
        const QPointer<QWidget> row = d.find<QWidget>(QStringLiteral("activityRow"));
        QVERIFY(button && row);

        HardwareJob job;
        job.id = QStringLiteral("job-live");
        job.printerId = 1;
        d.session->activityFeed().onActivityUpdate(JobActivityUpdate::printing(job));
        QCOMPARE(d.stat("statPrintingNow"), QStringLiteral("1"));
        QVERIFY(button);  // the printers are not rebuilt for a job
        // The finished job becomes a row of its own: with the seeded one that makes "2 trabajos",
        // while the printing figure returns to 0.
        d.session->activityFeed().onActivityUpdate(JobActivityUpdate::resultAccepted(job, JobResultStatus::sent));
        QTRY_COMPARE(d.stat("statPrintingNow"), QStringLiteral("0"));
        QCOMPARE(d.stat("statToday"), QStringLiteral("2 trabajos"));

        // Looked up again because the accepted result may have replaced the activity rows that
        // existed before.
        const QPointer<QWidget> newest = d.find<QWidget>(QStringLiteral("activityRow"));
        Q_EMIT d.session->stateChanged();  // the same state again
        QVERIFY(button && newest);

        // Printer 1 is kept and printer 4 added. The list is rebuilt as a whole, so even the
        // button of the unchanged printer must be a new one.
        sim.changeConfig({{"printers", tpvsim::Json::array({printerJson(1, "Caja"), printerJson(4, "Terraza")})}});
        test::await(d.session->reloadConfig());
        QVERIFY(!button);
        QCOMPARE(d.column("^printerRow-", "printerName"), texts({"Caja", "Terraza"}));
        QCOMPARE(d.stat("statActivePrinters"), QStringLiteral("2 / 2"));
    }

    void catalan() {
        tpvsim::TpvSim sim(test::simFixture("tok-c"));
        QVERIFY(sim.start(kHost));
        Desk d;
        QVERIFY(d.startSession("tok-c"));
        d.open();
        // The row exists before the language changes, so its relative time and the counts have to
        // be translated again in place.
        d.seedActivity({{0, JobResultStatus::uncertain, QStringLiteral("Caja")}});
        // Switched while the screen is shown, as the language switch does.
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        // The first text is polled because the change reaches the widgets through the event loop;
        // the other texts are then expected to be ready.
        QTRY_COMPARE(d.find<QLabel>(QStringLiteral("dashboardTitle"))->text(), QStringLiteral("Panell"));
        QCOMPARE(d.find<QLabel>(QStringLiteral("dashboardSubtitle"))->text(),
                 QStringLiteral("Resum del centre i estat d'impressió en temps real."));
        QCOMPARE(d.stat("statConnection", "statLabel"), QStringLiteral("CONNEXIÓ TPV"));
        QCOMPARE(d.stat("statConnection"), QStringLiteral("Connectat"));
        QCOMPARE(d.stat("statToday", "statLabel"), QStringLiteral("AVUI"));
        QCOMPARE(d.stat("statToday"), QStringLiteral("1 treball"));
        // Each count picks its own form: 0 takes the plural, 1 the singular "incert".
        QCOMPARE(d.stat("statToday", "statCaption"), QStringLiteral("0 enviats · 1 incert · 0 fallits"));
        QCOMPARE(d.find<QPushButton>(QStringLiteral("showAllActivityLink"))->text(), QStringLiteral("Veure tot"));
        QCOMPARE(d.column("^activityRow$", "activityTime"), QStringList{QStringLiteral("fa un moment")});
        QCOMPARE(d.testButton(1)->text(), QStringLiteral("Provar"));
        QTest::mouseClick(d.testButton(1), Qt::LeftButton);
        // This text is made after the switch, so it also covers messages created on demand.
        QTRY_COMPARE(toastText(), QStringLiteral("Prova enviada a Caja"));
    }
};

// Provides main() with a QApplication, which widgets need. The class is declared in a .cpp file,
// so the generated moc code is included after it.
QTEST_MAIN(TestDashboardScreen)
#include "tst_dashboard_screen.moc"
