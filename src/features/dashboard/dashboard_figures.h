#pragma once

#include <QDateTime>

#include "app/activity_feed.h"
#include "app/session_state.h"

namespace vireo {

// The four figures of the dashboard, read from the session and the activity
// feed at one moment.
struct DashboardFigures {
    bool connected = false;  // ready, with a configuration loaded
    int activePrinters = 0;  // active and not paused
    int totalPrinters = 0;
    int printingNow = 0;     // 1 while a job is printing
    // Entries of the same local calendar day as `now`, and how they ended.
    int today = 0;
    int sent = 0;
    int uncertain = 0;
    int failed = 0;

    static DashboardFigures compute(const SessionState& session, const ActivityFeedState& feed, const QDateTime& now);

    bool operator==(const DashboardFigures&) const = default;
};

}  // namespace vireo
