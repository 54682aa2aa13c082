#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <memory>

#include "app/activity_feed.h"
#include "core/storage/activity_log_store.h"
#include "features/activity/activity_screen.h"
#include "features/activity/activity_table.h"
#include "support/await.h"
#include "support/catalan.h"
#include "support/session_desk.h"
#include "theme/status_meta.h"
#include "theme/theme.h"
#include "widgets/sideways_scroll.h"
#include "widgets/vireo_chip.h"

using namespace vireo;
using namespace std::chrono_literals;

namespace {

// Rows named "P1" (newest) … "Pn" (oldest).
JobActivityEntry entryNamed(int n, JobResultStatus status) {
    JobActivityEntry entry;
    entry.jobId = QStringLiteral("job-%1").arg(n);
    entry.printerName = QStringLiteral("P%1").arg(n);
    entry.status = status;
    entry.occurredAt = DateTime::fromQDateTime(QDateTime::currentDateTime().addSecs(-60 * n));
    return entry;
}

// `total` rows, newest first; the rows numbered in `failed` failed, the rest were sent.
QList<JobActivityEntry> rows(int total, QList<int> failed = {}) {
    QList<JobActivityEntry> list;
    for (int n = 1; n <= total; ++n) {
        list << entryNamed(n, failed.contains(n) ? JobResultStatus::failed : JobResultStatus::sent);
    }
    return list;
}

QStringList texts(std::initializer_list<const char*> items) {
    QStringList list;
    for (const char* item : items) list << QString::fromUtf8(item);
    return list;
}

QStringList names(int from, int to) {
    QStringList list;
    for (int n = from; n <= to; ++n) list << QStringLiteral("P%1").arg(n);
    return list;
}

HardwareJob job(const QString& id, qint64 printerId, JobAction action = JobAction::printRaw,
                qint64 copies = 1) {
    HardwareJob j;
    j.id = id;
    j.printerId = printerId;
    j.action = action;
    j.copies = copies;
    return j;
}

// An activity screen over a feed whose activity file is its own; the file
// holds what earlier runs stored.
struct Desk {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("activity_log.json"));
    ActivityLogStore store{path};
    ActivityFeed feed{
        &store, [](qint64 id) { return std::optional<QString>(QStringLiteral("Caja %1").arg(id)); },
        0ms};
    std::unique_ptr<ActivityScreen> screen;

    // Writes the rows to the file as earlier runs would have, newest first.
    void store_(const QList<JobActivityEntry>& newestFirst) {
        QFile::remove(path);
        for (qsizetype i = newestFirst.size() - 1; i >= 0; --i)
            test::await(store.append(newestFirst.at(i)));
    }
    // Shows the screen and waits for it to read the file.
    void open(QSize size = {1100, 900}) {
        QSignalSpy loaded(&feed, &ActivityFeed::stateChanged);
        screen = std::make_unique<ActivityScreen>(feed);
        screen->resize(size);
        screen->show();
        QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
        QTRY_COMPARE(loaded.count(), 1);
    }
    template <typename T>
    T* find(const char* name) const {
        return screen->findChild<T*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) const { return find<QWidget>(name)->isVisibleTo(screen.get()); }
    void click(const char* name) const {
        QTest::mouseClick(find<QAbstractButton>(name), Qt::LeftButton);
    }
    // One column of the table, top to bottom.
    QStringList column(const char* cell) const {
        QList<QLabel*> labels = screen->findChildren<QLabel*>(QString::fromLatin1(cell));
        std::sort(labels.begin(), labels.end(),
                  [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
        QStringList texts;
        for (QLabel* label : labels) texts << label->text();
        return texts;
    }
    QString pagerText() const { return find<QLabel>("activityPagerText")->text(); }
};

}  // namespace

class TestActivityScreen final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every control a keyboard reaches can be named by a screen reader.
    void everyFocusableControlHasAName() {
        Desk d;
        d.store_({});
        d.open();
        QCOMPARE(test::keyboardProblems(d.screen.get()), QStringList());
    }

    void initTestCase() {
        loadFonts();
        qApp->setStyleSheet(applicationStyleSheet());
    }

    // Pages of ten over all rows; a disabled button does nothing.
    void pages_data() {
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("nextClicks");
        QTest::addColumn<int>("previousClicks");
        QTest::addColumn<QStringList>("shown");  // printers, top to bottom
        QTest::addColumn<QString>("pager");      // empty: no pager
        QTest::addColumn<bool>("previousEnabled");
        QTest::addColumn<bool>("nextEnabled");
        QTest::newRow("no rows") << 0 << 0 << 0 << QStringList() << QString() << false << false;
        QTest::newRow("ten rows, one page")
            << 10 << 0 << 0 << names(1, 10) << QString() << false << false;
        QTest::newRow("eleven rows, first page")
            << 11 << 0 << 0 << names(1, 10) << "Página 1 de 2" << false << true;
        QTest::newRow("eleven rows, second page")
            << 11 << 1 << 0 << names(11, 11) << "Página 2 de 2" << true << false;
        QTest::newRow("twenty-five rows, last page")
            << 25 << 2 << 0 << names(21, 25) << "Página 3 de 3" << true << false;
        QTest::newRow("next stops at the last page")
            << 25 << 4 << 0 << names(21, 25) << "Página 3 de 3" << true << false;
        QTest::newRow("previous goes back one page")
            << 25 << 2 << 1 << names(11, 20) << "Página 2 de 3" << true << true;
        QTest::newRow("previous stops at the first page")
            << 25 << 1 << 3 << names(1, 10) << "Página 1 de 3" << false << true;
    }
    void pages() {
        QFETCH(int, total);
        QFETCH(int, nextClicks);
        QFETCH(int, previousClicks);
        QFETCH(QStringList, shown);
        QFETCH(QString, pager);
        QFETCH(bool, previousEnabled);
        QFETCH(bool, nextEnabled);
        Desk d;
        d.store_(rows(total));
        d.open();
        for (int i = 0; i < nextClicks; ++i) d.click("activityNext");
        for (int i = 0; i < previousClicks; ++i) d.click("activityPrevious");

        QCOMPARE(d.shown("activityEmpty"), total == 0);
        QCOMPARE(d.shown("activityTable"), total > 0);
        if (total == 0)
            QCOMPARE(d.find<QLabel>("activityEmpty")->text(),
                     QStringLiteral("Sin actividad todavía."));
        QCOMPARE(d.column("activityPrinter"), shown);
        QCOMPARE(d.shown("activityPager"), !pager.isEmpty());
        if (!pager.isEmpty()) QCOMPARE(d.pagerText(), pager);
        QCOMPARE(d.find<QToolButton>("activityPrevious")->isEnabled(), previousEnabled);
        QCOMPARE(d.find<QToolButton>("activityNext")->isEnabled(), nextEnabled);
        QCOMPARE(d.find<QToolButton>("activityPrevious")->toolTip(), QStringLiteral("Anterior"));
        QCOMPARE(d.find<QToolButton>("activityNext")->toolTip(), QStringLiteral("Siguiente"));
    }

    // From the last of three pages, a filter shows its own first page; only
    // its chip is selected.
    void filters_data() {
        QTest::addColumn<QStringList>("chips");  // clicked in this order
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("pager");  // empty: no pager
        const QString failed = QStringLiteral("activityFilterFailed");
        const QString all = QStringLiteral("activityFilterAll");
        QTest::newRow("failed: four rows, no pager")
            << QStringList{failed} << texts({"P3", "P12", "P21", "P25"}) << QString();
        QTest::newRow("sent: first of three pages")
            << QStringList{QStringLiteral("activityFilterSent")}
            << texts({"P1", "P2", "P4", "P5", "P6", "P7", "P8", "P9", "P10", "P11"})
            << "Página 1 de 3";
        QTest::newRow("uncertain: none, the empty text")
            << QStringList{QStringLiteral("activityFilterUncertain")} << QStringList() << QString();
        QTest::newRow("all again: first page")
            << QStringList{failed, all} << names(1, 10) << "Página 1 de 3";
    }
    void filters() {
        QFETCH(QStringList, chips);
        QFETCH(QStringList, shown);
        QFETCH(QString, pager);
        Desk d;
        d.store_(rows(25, {3, 12, 21, 25}));
        d.open();
        d.click("activityNext");
        d.click("activityNext");
        QCOMPARE(d.pagerText(), QStringLiteral("Página 3 de 3"));

        for (const QString& chip : chips) d.click(chip.toLatin1().constData());
        QCOMPARE(d.column("activityPrinter"), shown);
        QCOMPARE(d.shown("activityEmpty"), shown.isEmpty());
        QCOMPARE(d.shown("activityTable"), !shown.isEmpty());
        QCOMPARE(d.shown("activityPager"), !pager.isEmpty());
        if (!pager.isEmpty()) QCOMPARE(d.pagerText(), pager);
        for (VireoChip* each : d.screen->findChildren<VireoChip*>()) {
            QCOMPARE(each->isSelected(), each->objectName() == chips.last());
        }
    }

    // A result arriving while the screen is shown goes on top of the first
    // page and the page turned to stays; when the rows shrink the page shown
    // is limited to the pages left, and the buttons turn from there.
    void newRowsKeepThePage() {
        Desk d;
        d.store_(rows(20));
        d.open();
        d.click("activityNext");
        QCOMPARE(d.column("activityPrinter"), names(11, 20));

        d.feed.onActivityUpdate(JobActivityUpdate::resultAccepted(job(QStringLiteral("new"), 4),
                                                                  JobResultStatus::sent));
        QTRY_COMPARE(d.pagerText(), QStringLiteral("Página 2 de 3"));
        QCOMPARE(d.column("activityPrinter"), names(10, 19));
        QCOMPARE(d.feed.state().rows.first().printerName, QStringLiteral("Caja 4"));

        // Another run's file, shorter: one page left.
        d.store_(rows(7));
        test::await(d.feed.loadPersistedActivity());
        QCOMPARE(d.column("activityPrinter"), names(1, 7));
        QVERIFY(!d.shown("activityPager"));

        // Growing back, the page turned to before comes back into view.
        d.store_(rows(25));
        test::await(d.feed.loadPersistedActivity());
        QCOMPARE(d.pagerText(), QStringLiteral("Página 2 de 3"));

        // Shrinking to two pages while on the second: previous goes to the first.
        d.click("activityNext");
        d.store_(rows(15));
        test::await(d.feed.loadPersistedActivity());
        QCOMPARE(d.pagerText(), QStringLiteral("Página 2 de 2"));
        d.click("activityPrevious");
        QCOMPARE(d.pagerText(), QStringLiteral("Página 1 de 2"));
        QCOMPARE(d.column("activityPrinter"), names(1, 10));
    }

    // What a first run stored shows in the screen of the next run, once read,
    // with every cell; the file is read once per screen, not on every frame.
    void rowsOfAnEarlierRunAfterARestart() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("activity_log.json"));
        {
            ActivityLogStore store(path);
            ActivityFeed firstRun(
                &store,
                [](qint64 id) {
                    return std::optional<QString>(QStringLiteral("Barra %1").arg(id));
                },
                0ms);
            firstRun.onActivityUpdate(JobActivityUpdate::resultAccepted(
                job(QStringLiteral("a"), 1, JobAction::printRaw, 2), JobResultStatus::sent));
            QTRY_COMPARE(firstRun.state().rows.size(), 1);
            firstRun.onActivityUpdate(JobActivityUpdate::resultAccepted(
                job(QStringLiteral("b"), 2, JobAction::drawerOpen), JobResultStatus::failed));
            QTRY_COMPARE(firstRun.state().rows.size(), 2);
        }
        ActivityLogStore store(path);
        ActivityFeed feed(&store, {}, 0ms);
        QVERIFY(feed.state().rows.isEmpty());
        QSignalSpy changes(&feed, &ActivityFeed::stateChanged);
        ActivityScreen screen(feed);
        QCOMPARE(changes.count(), 0);  // nothing read before the screen is drawn
        screen.resize(1100, 720);
        screen.show();
        QVERIFY(QTest::qWaitForWindowExposed(&screen));
        QTRY_COMPARE(feed.state().rows.size(), 2);
        QVERIFY(screen.hasLoaded());

        auto column = [&](const char* cell) {
            QList<QLabel*> labels = screen.findChildren<QLabel*>(QString::fromLatin1(cell));
            std::sort(labels.begin(), labels.end(),
                      [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
            QStringList texts;
            for (QLabel* label : labels) texts << label->text();
            return texts;
        };
        QCOMPARE(column("activityPrinter"), (texts({"Barra 2", "Barra 1"})));
        QCOMPARE(column("activityStatus"),
                 (QStringList{jobResultMeta(JobResultStatus::failed).label,
                              jobResultMeta(JobResultStatus::sent).label}));
        QCOMPARE(column("activityAction"), (QStringList{jobActionLabel(JobAction::drawerOpen),
                                                        jobActionLabel(JobAction::printRaw)}));
        QCOMPARE(column("activityCopies"), (texts({"1", "2"})));
        QCOMPARE(column("activityTime").size(), 2);
        QCOMPARE(column("activityHeader"),
                 (texts({"ESTADO", "IMPRESORA", "ACCIÓN", "COPIAS", "HORA"})));

        screen.repaint();
        screen.resize(600, 720);
        QTest::qWait(50);
        QCOMPARE(changes.count(), 1);
    }

    // Wide and compact by the screen's own width; the table scrolls sideways
    // only when the card is narrower than its content, and never leaves part
    // of the card empty.
    void layoutFollowsTheWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("compact");
        QTest::addColumn<bool>("tableScrolls");
        QTest::newRow("wide") << 1100 << false << false;
        QTest::newRow("just wide") << 720 << false << false;
        QTest::newRow("just compact") << 719 << true << false;
        QTest::newRow("phone-narrow") << 340 << true << true;
    }
    void layoutFollowsTheWidth() {
        QFETCH(int, width);
        QFETCH(bool, compact);
        QFETCH(bool, tableScrolls);
        Desk d;
        d.store_(rows(12));
        d.open({width, 720});
        QCOMPARE(d.screen->isCompact(), compact);
        auto* table = d.find<ActivityTable>("activityTable");
        QTRY_COMPARE(table->scroller()->scrolls(), tableScrolls);
        QWidget* grid = d.find<QWidget>("activityGrid");
        QTRY_VERIFY(grid->width() >= table->scroller()->viewport()->width());
        QTRY_VERIFY(grid->width() >= grid->minimumSizeHint().width());
        QCOMPARE(table->width(),
                 d.find<QWidget>("activityCard")->width() - 2);  // inside the card's border
        // The whole screen scrolls down to the pager.
        QVERIFY(d.shown("activityPager"));
    }

    // The texts follow the interface language, also on a screen already shown.
    void catalanTexts() {
        Desk d;
        d.store_(rows(11));
        d.open();
        test::Catalan catalan;
        QVERIFY(catalan.loaded());
        QTRY_COMPARE(d.find<QLabel>("activityTitle")->text(), QStringLiteral("Activitat"));
        QCOMPARE(d.find<QAbstractButton>("activityFilterFailed")->text(),
                 QStringLiteral("Fallits"));
        QCOMPARE(d.pagerText(), QStringLiteral("Pàgina 1 de 2"));
        QCOMPARE(d.find<QToolButton>("activityNext")->toolTip(), QStringLiteral("Següent"));
        QCOMPARE(d.find<QToolButton>("activityPrevious")->toolTip(), QStringLiteral("Anterior"));
        QCOMPARE(d.column("activityHeader"),
                 (texts({"ESTAT", "IMPRESSORA", "ACCIÓ", "CÒPIES", "HORA"})));
        d.click("activityFilterUncertain");
        QCOMPARE(d.find<QLabel>("activityEmpty")->text(),
                 QStringLiteral("Encara no hi ha activitat."));
    }
};

QTEST_MAIN(TestActivityScreen)
#include "tst_activity_screen.moc"
