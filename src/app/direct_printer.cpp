/*
 * Queues for the printer's line, writes the bytes while holding it, then logs and returns the
 * outcome. The class only keeps the settings; a free coroutine does the work on its own copies.
 */
#include "app/direct_printer.h"

#include "core/models/job_result_status.h"
#include "core/services/app_logger.h"
#include "core/services/job_cycle_gate.h"
#include "core/services/printer_lines.h"

namespace vireo {
namespace {

// Takes its arguments by value because a coroutine's frame keeps them across waits; `logger` is a
// reference and must outlive the task.
QCoro::Task<PhysicalWriteResult> printOnLine(std::shared_ptr<JobCycleGate> gate, AppLogger& logger,
                                             ThermalPrinterClient client, Printer target, QString bytesB64,
                                             QString tag, QString what) {
    const PrinterEndpoint endpoint{target.host, target.port};
    // After the ticket or status question on this printer now, never inside it.
    co_await gate->printerLines().take(endpoint);
    // Declared outside the block so that the outcome survives the release of the line.
    std::optional<PhysicalWriteResult> result;
    {
        // Adopts the line taken above and releases it at the closing brace, even if the write
        // throws.
        PrinterLineHold line(gate->printerLines(), endpoint);
        result = co_await client.writeRaw(std::move(bytesB64), 1, target.host, target.port);
    }
    logger.info(tag, QStringLiteral("%1 enviada a \"%2\": %3").arg(what, target.name, jobResultStatusName(result->outcome)));
    co_return *result;
}

}  // namespace

DirectPrinter::DirectPrinter(std::shared_ptr<JobCycleGate> gate, AppLogger& logger,
                             std::chrono::milliseconds connectTimeout, std::chrono::milliseconds flushTimeout)
    : m_gate(std::move(gate)), m_logger(logger), m_client(connectTimeout, flushTimeout) {}

QCoro::Task<PhysicalWriteResult> DirectPrinter::print(Printer target, QString bytesB64, QString tag,
                                                      QString what) const {
    // Not a coroutine: `this` is read only during this call, never after a wait.
    return printOnLine(m_gate, m_logger, m_client, std::move(target), std::move(bytesB64), std::move(tag),
                       std::move(what));
}

}  // namespace vireo
