/*
 * Lays out a list of jobs as a grid inside a sideways scroller. setEntries keeps the rows and the
 * moment their age is measured from; rebuild then throws the old grid away and makes a new one,
 * with addRow filling one line per entry. retranslate goes through the same rebuild with the kept
 * values, so it needs no data from the caller.
 */
#include "features/activity/activity_table.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/utils/relative_time.h"
#include "theme/status_meta.h"
#include "theme/theme.h"
#include "widgets/divider.h"
#include "widgets/sideways_scroll.h"
#include "widgets/vireo_badge.h"

namespace vireo {
namespace {

// Must agree with the number of titles in rebuild and with the columns that addRow fills, 0 to 4.
constexpr int kColumns = 5;
constexpr int kPrinterColumn = 1;  // takes what the card has to spare
constexpr int kHeaderHeight = 40;
constexpr int kRowHeight = 50;

QLabel* cell(const QString& text, const QString& name, const TextStyle& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    style.applyTo(label);
    return label;
}

}  // namespace

ActivityTable::ActivityTable(QWidget* parent)
    : QWidget(parent), m_scroll(new SidewaysScroll(new QWidget(), this)) {
    setObjectName(QStringLiteral("activityTable"));
    auto* frame = new QVBoxLayout(this);
    frame->setContentsMargins(0, 0, 0, 0);
    frame->addWidget(m_scroll);
    // rebuild puts each new grid into this layout, so it has to exist before the first call.
    auto* host = new QVBoxLayout(m_scroll->widget());
    host->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

ActivityTable::~ActivityTable() = default;

void ActivityTable::setEntries(const QList<JobActivityEntry>& rows, const QDateTime& now) {
    m_entries = rows;
    m_now = now;
    rebuild();
}

void ActivityTable::retranslate() {
    // Cells hold finished text, so a new language needs new cells; the times are still counted
    // from the stored m_now.
    rebuild();
}

// Ten rows at most: building them afresh is cheaper to follow than keeping
// cells in step with the page.
void ActivityTable::rebuild() {
    QWidget* content = m_scroll->widget();
    // Null on the first call, where delete does nothing. Later it destroys the cells too, which
    // are children of the grid, and Qt takes the grid out of the content's layout.
    delete m_grid;
    m_grid = new QWidget(content);
    m_grid->setObjectName(QStringLiteral("activityGrid"));
    auto* grid = new QGridLayout(m_grid);
    grid->setContentsMargins(20, 0, 20, 0);
    grid->setHorizontalSpacing(24);
    grid->setVerticalSpacing(0);
    grid->setColumnStretch(kPrinterColumn, 1);

    const TextStyle header = typography::label(11.5, 700, colors::textMuted);
    const QStringList titles = {tr("ESTADO"), tr("IMPRESORA"), tr("ACCIÓN"), tr("COPIAS"),
                                tr("HORA")};
    for (int column = 0; column < kColumns; ++column) {
        grid->addWidget(cell(titles.at(column), QStringLiteral("activityHeader"), header, m_grid),
                        0, column, Qt::AlignLeft | Qt::AlignVCenter);
    }
    grid->setRowMinimumHeight(0, kHeaderHeight);
    grid->addWidget(new Divider(Divider::Tone::light, m_grid), 1, 0, 1, kColumns);

    // Rows 0 and 1 hold the header and its line. Entry i goes to row 2 + 2i and the line after it
    // to 3 + 2i: three entries take rows 2, 4 and 6, with lines in 3 and 5.
    int gridRow = 2;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        addRow(gridRow, m_entries.at(i));
        grid->setRowMinimumHeight(gridRow, kRowHeight);
        // The card's own edge closes the last row.
        if (i + 1 < m_entries.size())
            grid->addWidget(new Divider(Divider::Tone::light, m_grid), gridRow + 1, 0, 1, kColumns);
        gridRow += 2;
    }
    content->layout()->addWidget(m_grid);
}

void ActivityTable::addRow(int gridRow, const JobActivityEntry& entry) {
    // The cast holds because rebuild gives m_grid a QGridLayout before it calls this.
    auto* grid = static_cast<QGridLayout*>(m_grid->layout());
    const StatusMeta meta = jobResultMeta(entry.status);
    auto* badge = new VireoBadge(meta.label, meta.color, meta.background, m_grid);
    badge->setObjectName(QStringLiteral("activityStatus"));
    const Qt::Alignment left = Qt::AlignLeft | Qt::AlignVCenter;
    grid->addWidget(badge, gridRow, 0, left);
    grid->addWidget(cell(entry.printerName, QStringLiteral("activityPrinter"),
                         typography::body(13.5, 600), m_grid),
                    gridRow, 1, left);
    grid->addWidget(cell(jobActionLabel(entry.action), QStringLiteral("activityAction"),
                         typography::body(13.5, 400, colors::textSecondary), m_grid),
                    gridRow, 2, left);
    grid->addWidget(cell(QString::number(entry.copies), QStringLiteral("activityCopies"),
                         typography::mono(13, colors::textSecondary), m_grid),
                    gridRow, 3, left);
    grid->addWidget(
        cell(relativeTime(entry.occurredAt.toQDateTime(), m_now), QStringLiteral("activityTime"),
             typography::body(12, 400, colors::textMuted), m_grid),
        gridRow, 4, left);
}

}  // namespace vireo
