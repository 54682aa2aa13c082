#pragma once

#include <QCoroTask>

#include "core/services/printer_lines.h"
#include "core/utils/notifier.h"

namespace vireo {

// Shared by every runner of the application: at most one job cycle (or
// recovery) runs at a time, even while a disposed runner finishes the cycle
// it was in when a new one started. They all work on the one pending record.
// Closed when the agent is about to be replaced, so that no ticket is cut in
// the middle and no new job is taken.
class JobCycleGate final {
public:
    bool tryEnter();
    void leave();
    bool busy() const { return m_busy; }

    // Keeps every later cycle out at once, then waits, on the event loop,
    // until the cycle in flight (if any) has ended. Once it returns no cycle
    // runs and none will start.
    QCoro::Task<void> closeForShutdown();
    // Waits, on the event loop, until no cycle is in flight.
    QCoro::Task<void> whenIdle();
    // Lets cycles run again when what the gate was closed for did not happen.
    void reopen() { m_closed = false; }
    // Per printer: a job's write and a status question take turns.
    PrinterLines& printerLines() { return m_printerLines; }

private:
    bool m_busy = false;
    bool m_closed = false;
    PrinterLines m_printerLines;
    Notifier m_left;  // a cycle ended
};
}  // namespace vireo
