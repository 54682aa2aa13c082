#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

#include "core/models/printer.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QVBoxLayout;

namespace vireo {

class ActivityFeed;
class BusyController;
class CurrentScreen;
class DashboardActivityCard;
class DashboardPrintersCard;
class PrinterHealthMonitor;
class ScrollPage;
class SessionController;
class StatCard;

// The first screen of the shell: a read-only summary of the centre and of
// what the agent prints right now. Four figures, the printers with a test
// button each and the newest activity, all computed again from the session
// and the activity feed whenever either changes in something it shows.
class DashboardScreen final : public QWidget {
    Q_OBJECT

public:
    // The stat cards' grid over an inner width: ⌊w ÷ 206⌋ columns, 1 to 4,
    // each (w − (columns − 1) × 16) ÷ columns wide.
    struct StatGrid {
        int columns = 1;
        int cardWidth = 0;
        bool operator==(const StatGrid&) const = default;
    };
    static StatGrid statGrid(int innerWidth);

    DashboardScreen(SessionController& session, ActivityFeed& feed, CurrentScreen& current, BusyController& busy,
                    QWidget* parent = nullptr);
    // With each printer's chip, asked while the screen is in sight.
    DashboardScreen(SessionController& session, ActivityFeed& feed, CurrentScreen& current, BusyController& busy,
                    PrinterHealthMonitor& health, QWidget* parent = nullptr);
    ~DashboardScreen() override;

    bool isCompact() const { return m_compact; }
    int statColumns() const { return m_columns; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DashboardScreen(SessionController& session, ActivityFeed& feed, CurrentScreen& current, BusyController& busy,
                    PrinterHealthMonitor* health, QWidget* parent);
    // The configuration's printers changed: the card's rows are made again.
    void showPrinters();
    void showHealth();
    void refresh();
    void retranslate();
    void setCompact(bool compact);
    void placeStatCards();
    void testPrint(qint64 printerId, const QString& printerName);

    SessionController& m_session;
    ActivityFeed& m_feed;
    CurrentScreen& m_current;
    BusyController& m_busy;
    QPointer<PrinterHealthMonitor> m_health;
    // What the screen shows of the session, so that a change of anything
    // else does not rebuild it.
    bool m_compact = false;
    int m_columns = 0;
    ScrollPage* m_scroll;
    QVBoxLayout* m_column;
    QLabel* m_title;
    QLabel* m_subtitle;
    QGridLayout* m_grid;
    StatCard* m_connection;
    StatCard* m_activePrinters;
    StatCard* m_printing;
    StatCard* m_today;
    QList<StatCard*> m_statCards;
    QBoxLayout* m_cards;
    DashboardPrintersCard* m_printersCard;
    DashboardActivityCard* m_activityCard;
};

}  // namespace vireo
