/*
 * Derives the dashboard's numbers from one session state and one feed state, keeping nothing
 * between calls.
 */
#include "features/dashboard/dashboard_figures.h"

namespace vireo {

DashboardFigures DashboardFigures::compute(const SessionState& session, const ActivityFeedState& feed,
                                           const QDateTime& now) {
    DashboardFigures figures;
    figures.connected = session.status == SessionStatus::ready && session.config.has_value();
    // Printers are counted whenever a configuration is present, even if the session is not ready
    // and `connected` is false.
    if (session.config) {
        figures.totalPrinters = int(session.config->printers.size());
        for (const Printer& printer : session.config->printers) {
            if (printer.active && !printer.pausedAt) ++figures.activePrinters;
        }
    }
    figures.printingNow = feed.printingJobId ? 1 : 0;
    // Calendar days, not the last 24 hours: a job at 23:59 is yesterday's at 00:01.
    const QDate today = now.toLocalTime().date();
    for (const JobActivityEntry& entry : feed.rows) {
        if (entry.occurredAt.toQDateTime().toLocalTime().date() != today) continue;
        // Counted before the switch, so `today` includes the entry whatever its result.
        ++figures.today;
        switch (entry.status) {
            case JobResultStatus::sent: ++figures.sent; break;
            case JobResultStatus::uncertain: ++figures.uncertain; break;
            case JobResultStatus::failed: ++figures.failed; break;
        }
    }
    return figures;
}

}  // namespace vireo
