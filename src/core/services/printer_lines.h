#pragma once

#include <QCoroTask>
#include <QHash>
#include <QSet>
#include <QList>
#include <QObject>
#include <QString>

#include <coroutine>

#include "core/models/printer.h"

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
    // Resumed by release() with the line handed over, still marked taken, so
    // that nothing slips in between.
    struct HandOver {
        PrinterLines* lines;
        QString key;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> waiter) const { lines->m_waiters[key].append(waiter); }
        void await_resume() const noexcept {}
    };

    static QString keyOf(const PrinterEndpoint& endpoint);

    QSet<QString> m_taken;
    QHash<QString, QList<std::coroutine_handle<>>> m_waiters;
    // Context of the queued resumptions: dropped if the lines go first.
    QObject m_resumer;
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
