#pragma once

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>

#include "core/models/printer.h"
#include "core/utils/notifier.h"

namespace vireo {

// Who is talking to each printer: a job's write or a status question, never
// both at once on the same printer, since a printer's raw port serves one
// connection at a time and a question sent inside a ticket would print.
// Keyed by address, so two names for the same printer share one line.
class PrinterLines final {
public:
    PrinterLines();
    ~PrinterLines();
    PrinterLines(const PrinterLines&) = delete;
    PrinterLines& operator=(const PrinterLines&) = delete;

    // For what can be skipped (a status question): false when the line is taken.
    bool tryTake(const PrinterEndpoint& endpoint);
    // For what cannot (a job's write): waits, on the event loop, until the
    // line is free, then takes it.
    QCoro::Task<void> take(PrinterEndpoint endpoint);
    void release(const PrinterEndpoint& endpoint);
    bool isTaken(const PrinterEndpoint& endpoint) const;

private:
    static QString keyOf(const PrinterEndpoint& endpoint);

    QSet<QString> m_taken;
    // Writes waiting per line. A line released while some wait is handed
    // over (`m_offered`), still marked taken, so that nothing slips in
    // between: the first waiter to resume takes it.
    QHash<QString, int> m_waiting;
    QSet<QString> m_offered;
    Notifier m_released;
};

// Holds a taken line until it goes out of scope.
class PrinterLineHold final {
public:
    PrinterLineHold(PrinterLines& lines, PrinterEndpoint endpoint) : m_lines(lines), m_endpoint(std::move(endpoint)) {}
    ~PrinterLineHold() { m_lines.release(m_endpoint); }
    PrinterLineHold(const PrinterLineHold&) = delete;
    PrinterLineHold& operator=(const PrinterLineHold&) = delete;

private:
    PrinterLines& m_lines;
    PrinterEndpoint m_endpoint;
};

}  // namespace vireo
