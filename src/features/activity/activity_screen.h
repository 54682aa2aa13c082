#pragma once

#include <QList>
#include <QWidget>
#include <optional>

#include "core/models/job_activity.h"
#include "core/models/job_result_status.h"

class QLabel;
class QVBoxLayout;

namespace vireo {

class ActivityFeed;
class ActivityTable;
class IconButton;
class SidewaysScroll;
class VireoCard;
class VireoChip;

// Every job this agent finished, newest first, including earlier runs once
// the stored rows are read: a filter by result and pages of ten. The filter
// and the page live as long as the screen; the shell builds a new one each
// time it is shown, so coming back starts on all rows, first page.
class ActivityScreen final : public QWidget {
    Q_OBJECT

public:
    static constexpr int kPageSize = 10;

    // What one redraw shows of the rows: the page index limited to the pages
    // there are (the stored index is left alone, so a page survives rows
    // shrinking and growing back).
    struct Page {
        QList<JobActivityEntry> rows;  // at most kPageSize
        int index = 0;
        int count = 1;  // 1 when there are no rows
        bool operator==(const Page&) const = default;
    };
    static Page pageOf(const QList<JobActivityEntry>& all, std::optional<JobResultStatus> filter,
                       int storedIndex);

    explicit ActivityScreen(ActivityFeed& feed, QWidget* parent = nullptr);
    ~ActivityScreen() override;

    bool isCompact() const { return m_compact; }
    std::optional<JobResultStatus> filter() const { return m_filter; }
    // Sets the filter and goes back to the first page.
    void setFilter(std::optional<JobResultStatus> filter);
    // The stored page index (what is shown may be less, see Page).
    int pageIndex() const { return m_pageIndex; }
    const Page& shownPage() const { return m_page; }
    // Whether this screen has asked for the stored rows (once, after its first frame).
    bool hasLoaded() const { return m_loaded; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void turnPage(int step);
    void refresh();
    void retranslate();
    void setCompact(bool compact);

    ActivityFeed& m_feed;
    std::optional<JobResultStatus> m_filter;
    int m_pageIndex = 0;
    bool m_loaded = false;
    bool m_compact = false;
    Page m_page;
    QVBoxLayout* m_column;
    QLabel* m_title;
    QLabel* m_subtitle;
    SidewaysScroll* m_chipStrip;
    QList<std::pair<VireoChip*, std::optional<JobResultStatus>>> m_chips;
    VireoCard* m_card;
    QLabel* m_empty;
    ActivityTable* m_table;
    QWidget* m_pager;
    QLabel* m_pagerText;
    IconButton* m_previous;
    IconButton* m_next;
};

}  // namespace vireo
