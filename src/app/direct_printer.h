#pragma once

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>

#include "core/models/printer.h"
#include "core/network/thermal_printer_client.h"

namespace vireo {

class AppLogger;
class JobCycleGate;

// Prints bytes that belong to no job (a template's test page) on a printer
// of the centre, as a job's ticket is printed: it waits for the printer's
// line, so that it never shares the printer's raw port with a job's ticket
// or a status question (a printer serves one connection at a time, and a
// second one can cost the ticket being printed), uses the same connect and
// flush time-outs, and logs the outcome whether or not anybody waits for it.
class DirectPrinter final {
public:
    DirectPrinter(std::shared_ptr<JobCycleGate> gate, AppLogger& logger,
                  std::chrono::milliseconds connectTimeout = std::chrono::seconds(5),
                  std::chrono::milliseconds flushTimeout = std::chrono::seconds(5));

    // Logged under `tag` as `what` ("prueba de plantilla \"Cocina\"")
    // " enviada a \"<printer>\": <outcome>". The task holds what it needs:
    // it may outlive the screen that asked.
    QCoro::Task<PhysicalWriteResult> print(Printer target, QString bytesB64, QString tag, QString what) const;

private:
    std::shared_ptr<JobCycleGate> m_gate;
    AppLogger& m_logger;
    ThermalPrinterClient m_client;
};

}  // namespace vireo
