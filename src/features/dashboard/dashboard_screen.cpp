/*
 * Gathers the session, the activity feed and, when given, the printer health monitor into one
 * page, and turns clicks into navigation or a test print. Three update paths stay apart: a status
 * or feed change recomputes the figures through refresh, a configuration change goes through
 * showPrinters and also remakes the printer rows, and a health answer touches the chips alone. A
 * language change sets the fixed texts, then refreshes. Layout runs separately: the screen's width
 * picks compact or wide, while the page's own width picks the number of stat columns.
 */
#include "features/dashboard/dashboard_screen.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>

#include <algorithm>

#include "app/activity_feed.h"
#include "app/current_screen.h"
#include "app/printer_health_monitor.h"
#include "app/session_controller.h"
#include "core/utils/unhandled.h"
#include "features/dashboard/dashboard_activity_card.h"
#include "features/dashboard/dashboard_figures.h"
#include "features/dashboard/dashboard_printers_card.h"
#include "features/dashboard/stat_card.h"
#include "features/common/health_viewing.h"
#include "features/common/test_print_action.h"
#include "theme/theme.h"
#include "widgets/screen_page.h"
#include "widgets/scroll_page.h"
#include "widgets/status_dot.h"

namespace vireo {
namespace {

constexpr int kGap = 16;           // between cards, across and down
// Dividing by this gives the columns: 700 px hold 3, since 3 × 206 = 618 fits and 4 × 206 = 824
// does not.
constexpr int kCellWidth = 206;    // a stat card's width with its gap, at least
constexpr int kMaxColumns = 4;     // as many as there are figures
// The printers card and the activity card share a wide row 11 : 10.
constexpr int kPrintersShare = 11;
constexpr int kActivityShare = 10;

QList<Printer> printersOf(const SessionState& state) { return state.config ? state.config->printers : QList<Printer>{}; }

}  // namespace

// The literal nullptr can only match the private pointer overload, so this does not call the
// reference constructor below.
DashboardScreen::DashboardScreen(SessionController& session, ActivityFeed& feed, CurrentScreen& current,
                                 BusyController& busy, QWidget* parent)
    : DashboardScreen(session, feed, current, busy, nullptr, parent) {}

DashboardScreen::DashboardScreen(SessionController& session, ActivityFeed& feed, CurrentScreen& current,
                                 BusyController& busy, PrinterHealthMonitor& health, QWidget* parent)
    : DashboardScreen(session, feed, current, busy, &health, parent) {}

DashboardScreen::DashboardScreen(SessionController& session, ActivityFeed& feed, CurrentScreen& current,
                                 BusyController& busy, PrinterHealthMonitor* health, QWidget* parent)
    : QWidget(parent),
      m_session(session),
      m_feed(feed),
      m_current(current),
      m_busy(busy),
      m_health(health),
      m_scroll(ScrollPage::filling(this)) {
    setObjectName(QStringLiteral("dashboardScreen"));
    setAttribute(Qt::WA_StyledBackground);
    setKitRole(this, "screen");
    QWidget* page = m_scroll->page();
    // The stat grid follows the width the page really has, which a vertical
    // scroll bar takes from.
    page->installEventFilter(this);

    m_column = new QVBoxLayout(page);
    m_column->setSpacing(0);
    m_title = new QLabel(page);
    m_title->setObjectName(QStringLiteral("dashboardTitle"));
    typography::heading(26).applyTo(m_title);
    m_subtitle = new QLabel(page);
    m_subtitle->setObjectName(QStringLiteral("dashboardSubtitle"));
    m_subtitle->setWordWrap(true);
    typography::body(14, 400, colors::textSecondary).applyTo(m_subtitle);

    auto* gridHost = new QWidget(page);
    gridHost->setObjectName(QStringLiteral("statGrid"));
    m_grid = new QGridLayout(gridHost);
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(kGap);
    m_connection = new StatCard(true, gridHost);
    m_connection->setObjectName(QStringLiteral("statConnection"));
    m_activePrinters = new StatCard(false, gridHost);
    m_activePrinters->setObjectName(QStringLiteral("statActivePrinters"));
    m_printing = new StatCard(false, gridHost);
    m_printing->setObjectName(QStringLiteral("statPrintingNow"));
    m_today = new StatCard(false, gridHost);
    m_today->setObjectName(QStringLiteral("statToday"));
    m_statCards = {m_connection, m_activePrinters, m_printing, m_today};

    m_printersCard = new DashboardPrintersCard(page);
    m_activityCard = new DashboardActivityCard(page);
    m_cards = new QBoxLayout(QBoxLayout::LeftToRight);
    m_cards->setSpacing(kGap);
    m_cards->addWidget(m_printersCard, kPrintersShare, Qt::AlignTop);
    m_cards->addWidget(m_activityCard, kActivityShare, Qt::AlignTop);

    m_column->addWidget(m_title);
    m_column->addSpacing(4);
    m_column->addWidget(m_subtitle);
    m_column->addSpacing(22);
    m_column->addWidget(gridHost);
    m_column->addSpacing(kGap);
    m_column->addLayout(m_cards);
    m_column->addStretch(1);

    connect(m_printersCard, &DashboardPrintersCard::testRequested, this, &DashboardScreen::testPrint);
    connect(m_printersCard, &DashboardPrintersCard::manageRequested, this,
            [this] { m_current.set(AppScreen::printers); });
    connect(m_activityCard, &DashboardActivityCard::showAllRequested, this,
            [this] { m_current.set(AppScreen::activity); });
    // Status and feed changes go to refresh, which keeps the printer rows and their buttons in
    // place; configChanged alone, of these three, rebuilds them.
    connect(&m_session, &SessionController::statusChanged, this, &DashboardScreen::refresh);
    connect(&m_session, &SessionController::configChanged, this, &DashboardScreen::showPrinters);
    connect(&m_feed, &ActivityFeed::stateChanged, this, &DashboardScreen::refresh);
    if (m_health) {
        connect(m_health, &PrinterHealthMonitor::healthChanged, this, &DashboardScreen::showHealth);
        viewHealthWhileSeen(this, *m_health);
    }

    // resizeEvent acts on a change of mode alone, so the first margins, direction and grid must be
    // set here. showPrinters comes last because retranslate rebuilds the rows from the card's own
    // list, which is still empty at this point.
    setCompact(width() < kCompactBelow);
    retranslate();
    showPrinters();
}

DashboardScreen::~DashboardScreen() {
    // The monitor may outlive this screen or go before it: it must not keep a viewer that is gone,
    // and the QPointer is null if it went first.
    if (m_health) m_health->removeViewer(this);
}

void DashboardScreen::showHealth() {
    if (!m_health) return;
    for (const Printer& printer : printersOf(m_session.state())) {
        m_printersCard->setHealth(printer.id, m_health->health(printer));
    }
}

// The zero timer runs from the event loop after this handler returns, and with this as its context
// it is dropped if the screen is destroyed first.
void DashboardScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Today's figures and the recent rows count what the activity screen
    // lists, earlier sessions of today included: the stored rows are read
    // (once, after this first drawing) into the feed both observe.
    QTimer::singleShot(0, this, [this] { m_feed.loadPersistedOnce(); });
}

void DashboardScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compact = width() < kCompactBelow;
    if (compact != m_compact) setCompact(compact);  // only when crossing the threshold
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    // The page is watched but its event is not consumed: the result comes from the base class, so
    // the page still lays itself out.
    if (watched == m_scroll->page() && event->type() == QEvent::Resize) placeStatCards();
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

void DashboardScreen::setCompact(bool compact) {
    // Stored first, because placeStatCards reads m_compact to find the side margins.
    m_compact = compact;
    m_column->setContentsMargins(screenSideMargin(compact), compact ? 18 : 32, screenSideMargin(compact), 28);
    // Wide: side by side, top-aligned, 11 : 10. Compact: one above the other,
    // each as wide as the page (stretch would only spread them vertically).
    m_cards->setDirection(compact ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    m_cards->setStretch(0, compact ? 0 : kPrintersShare);
    m_cards->setStretch(1, compact ? 0 : kActivityShare);
    // Other margins change the inner width even when the page keeps its size and gets no resize
    // event.
    placeStatCards();
}

DashboardScreen::StatGrid DashboardScreen::statGrid(int innerWidth) {
    // Integer division rounds down and the clamp covers both ends: 150 px give 0, raised to 1, and
    // 1200 px give 5, cut to 4. In the second case each card gets (1200 − 3 × 16) ÷ 4 = 288 px.
    const int columns = std::clamp(innerWidth / kCellWidth, 1, kMaxColumns);
    return {columns, (innerWidth - (columns - 1) * kGap) / columns};
}

void DashboardScreen::placeStatCards() {
    const int side = screenSideMargin(m_compact);
    const int columns = statGrid(m_scroll->page()->width() - 2 * side).columns;
    // m_columns starts at 0, which statGrid never returns, so the first call gets past this; later
    // ones stop here unless the count changes.
    if (columns == m_columns) return;
    m_columns = columns;
    // The cards' widths follow from the layout, which shares the row out evenly.
    for (StatCard* card : m_statCards) m_grid->removeWidget(card);
    // With 3 columns, cards 0 to 2 fill row 0 and card 3 goes to row 1, column 0.
    for (int i = 0; i < m_statCards.size(); ++i) m_grid->addWidget(m_statCards.at(i), i / columns, i % columns);
    // The grid keeps a stretch for a column even when it is empty. Going from 4 columns to 2,
    // columns 2 and 3 must drop to 0 or they would keep half the width.
    for (int column = 0; column < kMaxColumns; ++column) m_grid->setColumnStretch(column, column < columns ? 1 : 0);
}

void DashboardScreen::retranslate() {
    m_title->setText(tr("Panel"));
    m_subtitle->setText(tr("Resumen del centro y estado de impresión en tiempo real."));
    m_connection->setLabel(tr("CONEXIÓN TPV"));
    m_activePrinters->setLabel(tr("IMPRESORAS ACTIVAS"));
    m_printing->setLabel(tr("IMPRIMIENDO AHORA"));
    m_today->setLabel(tr("HOY"));
    m_printersCard->retranslate();
    m_activityCard->retranslate();
    // Values and captions are translated in refresh, so they need it to follow the language.
    refresh();
}

void DashboardScreen::showPrinters() {
    m_printersCard->setPrinters(printersOf(m_session.state()));
    showHealth();
    refresh();
}

void DashboardScreen::refresh() {
    const SessionState& state = m_session.state();
    // One moment serves both the figures and the activity entries, so a midnight between two clock
    // reads cannot set them apart.
    const QDateTime now = QDateTime::currentDateTime();
    const DashboardFigures figures = DashboardFigures::compute(state, m_feed.state(), now);

    m_connection->setValue(figures.connected ? tr("Conectado") : tr("Sin conexión"));
    // Only this card was built with a dot; dot() is null on the other three.
    m_connection->dot()->set(figures.connected ? colors::success : colors::danger, figures.connected);
    m_activePrinters->setValue(
        QStringLiteral("%1 / %2").arg(figures.activePrinters).arg(figures.totalPrinters));
    m_printing->setValue(QString::number(figures.printingNow));
    m_today->setValue(tr("%n trabajos", "", figures.today));
    m_today->setCaption(tr("%n enviados", "", figures.sent) + QStringLiteral(" · ") +  // l10n: a separator
                        tr("%n inciertos", "", figures.uncertain) + QStringLiteral(" · ") +  // l10n: a separator
                        tr("%n fallidos", "", figures.failed));

    m_activityCard->setEntries(m_feed.state().rows, now);
}

void DashboardScreen::testPrint(qint64 printerId, const QString& printerName) {
    spawn(runTestPrint(this, m_session, m_busy, printerId, printerName),
          QStringLiteral("DashboardScreen.testPrint"));
}

}  // namespace vireo
