/*
 * Shows the feed's jobs as a filtered, paged table. The constructor builds the widgets once
 * without texts; retranslate fills those in, and refresh redraws what depends on the rows. A click
 * on a chip or an arrow, a change in the feed and a new language all end in refresh, which asks
 * pageOf for the part to show. The first paint starts the loading of the stored rows, which come
 * back through the feed's signal. The stored page index and the page shown are kept apart, and
 * only setFilter and turnPage change the former.
 */
#include "features/activity/activity_screen.h"

#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/activity_feed.h"
#include "core/utils/unhandled.h"
#include "features/activity/activity_table.h"
#include "theme/theme.h"
#include "widgets/icon_button.h"
#include "widgets/screen_page.h"
#include "widgets/scroll_page.h"
#include "widgets/sideways_scroll.h"
#include "widgets/vireo_card.h"
#include "widgets/vireo_chip.h"

namespace vireo {
namespace {

constexpr QChar kPreviousGlyph(0xE5CB);  // chevron_left
constexpr QChar kNextGlyph(0xE5CC);      // chevron_right

}  // namespace

// Filters first and pages afterwards, so the page count is that of the matching rows. The order of
// `all` is kept.
ActivityScreen::Page ActivityScreen::pageOf(const QList<JobActivityEntry>& all,
                                            std::optional<JobResultStatus> filter,
                                            int storedIndex) {
    QList<JobActivityEntry> rows;
    if (filter) {
        std::copy_if(all.begin(), all.end(), std::back_inserter(rows),
                     [&](const JobActivityEntry& entry) { return entry.status == *filter; });
    } else {
        rows = all;
    }
    Page page;
    // Rounds up: 23 rows give (23 + 9) / 10 = 3 pages. No rows still count as one page, which
    // keeps the upper bound of the clamp below from falling to -1.
    page.count = rows.isEmpty() ? 1 : int((rows.size() + kPageSize - 1) / kPageSize);
    page.index = std::clamp(storedIndex, 0, page.count - 1);
    // With those 23 rows a stored index of 5 is limited to 2, so mid starts at row 20 and returns
    // the 3 that are left.
    page.rows = rows.mid(qsizetype(page.index) * kPageSize, kPageSize);
    return page;
}

ActivityScreen::ActivityScreen(ActivityFeed& feed, QWidget* parent)
    : QWidget(parent), m_feed(feed) {
    const ScreenPage screenPage = buildScreenPage(this, QStringLiteral("activity"), 20);
    QWidget* page = screenPage.scroll->page();
    m_column = screenPage.column;
    m_title = screenPage.title;
    m_subtitle = screenPage.subtitle;

    // The chips keep one row; a narrow window scrolls them sideways.
    auto* chips = new QWidget();
    auto* chipRow = new QHBoxLayout(chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    // retranslate matches its texts to these chips by position, so both lists must keep the same
    // order and length.
    const std::pair<const char*, std::optional<JobResultStatus>> choices[] = {
        {"activityFilterAll", std::nullopt},
        {"activityFilterSent", JobResultStatus::sent},
        {"activityFilterFailed", JobResultStatus::failed},
        {"activityFilterUncertain", JobResultStatus::uncertain}};
    for (const auto& [name, status] : choices) {
        // The chip without a status starts selected, in line with m_filter, which starts empty.
        auto* chip = new VireoChip(QString(), !status.has_value(), chips);
        chip->setObjectName(QString::fromLatin1(name));
        connect(chip, &VireoChip::clicked, this, [this, status] { setFilter(status); });
        chipRow->addWidget(chip);
        m_chips.append({chip, status});
    }
    chipRow->addStretch(1);
    m_chipStrip = new SidewaysScroll(chips, page);
    m_chipStrip->setObjectName(QStringLiteral("activityFilters"));
    m_column->addWidget(m_chipStrip);
    m_column->addSpacing(16);

    m_card = new VireoCard(page);
    m_card->setObjectName(QStringLiteral("activityCard"));
    m_empty = new QLabel(m_card);
    m_empty->setObjectName(QStringLiteral("activityEmpty"));
    m_empty->setWordWrap(true);
    setKitRole(m_empty, "cardNote");  // a card's only line, inset like its rows
    typography::body(14, 400, colors::textSecondary).applyTo(m_empty);
    m_table = new ActivityTable(m_card);
    m_card->body()->addWidget(m_empty);
    m_card->body()->addWidget(m_table);
    m_column->addWidget(m_card);

    m_pager = new QWidget(page);
    m_pager->setObjectName(QStringLiteral("activityPager"));
    auto* pagerRow = new QHBoxLayout(m_pager);
    pagerRow->setContentsMargins(4, 12, 0, 0);
    pagerRow->setSpacing(4);
    m_pagerText = new QLabel(m_pager);
    m_pagerText->setObjectName(QStringLiteral("activityPagerText"));
    typography::body(13, 500, colors::textSecondary).applyTo(m_pagerText);
    m_previous = new IconButton(kPreviousGlyph, IconButton::Tone::normal, m_pager, 22);
    m_previous->setObjectName(QStringLiteral("activityPrevious"));
    m_next = new IconButton(kNextGlyph, IconButton::Tone::normal, m_pager, 22);
    m_next->setObjectName(QStringLiteral("activityNext"));
    connect(m_previous, &IconButton::clicked, this, [this] { turnPage(-1); });
    connect(m_next, &IconButton::clicked, this, [this] { turnPage(1); });
    pagerRow->addWidget(m_pagerText, 1);
    pagerRow->addWidget(m_previous);
    pagerRow->addWidget(m_next);
    m_column->addWidget(m_pager);
    m_column->addStretch(1);

    connect(&m_feed, &ActivityFeed::stateChanged, this, &ActivityScreen::refresh);
    // Called directly because resizeEvent acts only when the mode changes: m_compact starts false,
    // so a screen that starts wide would otherwise not get its settings applied.
    setCompact(width() < kCompactBelow);
    // Comes last since it writes to the chips, the pager and the table, and its call of refresh
    // draws the first page.
    retranslate();
}

ActivityScreen::~ActivityScreen() = default;

void ActivityScreen::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (m_loaded) return;
    // Reading the file waits until the screen has been drawn once, so that
    // opening it never waits for the disk.
    m_loaded = true;
    // The rows arrive through the feed's state, like any other change.
    QTimer::singleShot(0, this, [this] { m_feed.loadPersistedOnce(); });
}

void ActivityScreen::setFilter(std::optional<JobResultStatus> filter) {
    m_filter = filter;
    m_pageIndex = 0;
    // Two empty optionals compare equal, so an empty filter selects the chip for all rows.
    for (const auto& [chip, status] : std::as_const(m_chips)) chip->setSelected(status == filter);
    refresh();
}

// If index 4 is stored while the second of two pages is shown, a step of -1 goes to 1 - 1 = 0.
// Counted from 4 it would be 3, limited to 1, and the page would not move.
void ActivityScreen::turnPage(int step) {
    // From the page shown, not the stored index, which may be past the end.
    m_pageIndex = std::clamp(m_page.index + step, 0, m_page.count - 1);
    refresh();
}

void ActivityScreen::refresh() {
    Page next = pageOf(m_feed.state().rows, m_filter, m_pageIndex);
    const bool empty = next.rows.isEmpty();
    m_empty->setVisible(empty);
    m_table->setVisible(!empty);
    // The feed also changes when only the job being printed does.
    if (next.rows != m_table->entries())
        m_table->setEntries(next.rows, QDateTime::currentDateTime());
    m_pager->setVisible(next.count > 1);
    m_pagerText->setText(tr("Página %1 de %2").arg(next.index + 1).arg(next.count));
    m_previous->setEnabled(next.index > 0);
    m_next->setEnabled(next.index < next.count - 1);
    // Moved last, as the lines above still read `next`; turnPage counts from this page.
    m_page = std::move(next);
}

void ActivityScreen::retranslate() {
    m_title->setText(tr("Actividad"));
    m_subtitle->setText(
        tr("Trabajos vistos por este equipo desde que se inició. El TPV no expone un histórico "
           "completo del centro."));
    const QStringList chipTexts = {tr("Todos"), tr("Enviados"), tr("Fallidos"), tr("Inciertos")};
    for (int i = 0; i < m_chips.size(); ++i) m_chips.at(i).first->setText(chipTexts.at(i));
    m_empty->setText(tr("Sin actividad todavía."));
    m_previous->setToolTip(tr("Anterior"));
    m_next->setToolTip(tr("Siguiente"));
    // refresh passes rows to the table only when they differ, so the table has to renew its own
    // texts here.
    m_table->retranslate();
    refresh();
}

void ActivityScreen::setCompact(bool compact) {
    m_compact = compact;
    setScreenPageCompact(m_column, m_title, compact);
}

void ActivityScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const bool compact = width() < kCompactBelow;
    // Only crossing the width limit touches the layout, not each step of a resize.
    if (compact != m_compact) setCompact(compact);
}

void ActivityScreen::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) retranslate();
    QWidget::changeEvent(event);
}

}  // namespace vireo
