/*
 * Adds a screen to the health monitor's viewers and takes it out again as a visibility watch
 * reports changes.
 */
#include "features/common/health_viewing.h"

#include <QPointer>
#include <QWidget>

#include "app/printer_health_monitor.h"
#include "widgets/visibility_watch.h"

namespace vireo {

void viewHealthWhileSeen(QWidget* screen, PrinterHealthMonitor& monitor) {
    // Turns null if the monitor is destroyed before the screen.
    const QPointer<PrinterHealthMonitor> health(&monitor);
    auto* watch = new VisibilityWatch(screen);
    QObject::connect(watch, &VisibilityWatch::seenChanged, screen, [screen, health](bool seen) {
        if (!health) return;
        if (seen) {
            health->addViewer(screen);
        } else {
            health->removeViewer(screen);
        }
    });
    // A change from before the connect was not heard, so a screen already seen is added here.
    if (watch->isSeen()) monitor.addViewer(screen);
}

}  // namespace vireo
