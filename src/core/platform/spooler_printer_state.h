#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/models/printer_health.h"

namespace vireo {

// What the spooler knows of a printer it holds, in the words a network
// printer's health uses, so that both are shown and told alike.
struct SpoolerPrinterState {
    // ready, paused (the queue held in the system), paperOut, coverOpen,
    // error (a fault, or only jobs held in error), or noAnswer (the spooler
    // has it offline).
    PrinterHealth health = PrinterHealth::ready;
    // Documents the queue holds in error: nothing behind them prints.
    int jobsInError = 0;

    bool operator==(const SpoolerPrinterState&) const = default;
};

// What winspool says of a printer: PRINTER_INFO_2W's Status and Attributes,
// and the Status of each job in its queue (EnumJobsW). Plain values, so that
// the decision is tested on any system.
struct WindowsPrinterStatusFacts {
    std::uint32_t status = 0;
    std::uint32_t attributes = 0;
    std::vector<std::uint32_t> jobStatuses;
};

// What CUPS says of a queue: printer-state (3 idle, 4 processing, 5
// stopped), its printer-state-reasons, and how many of its jobs are stopped.
struct CupsPrinterStatusFacts {
    int state = 3;
    std::vector<std::string> reasons;
    int stoppedJobs = 0;
};

SpoolerPrinterState spoolerStateOf(const WindowsPrinterStatusFacts& facts);
SpoolerPrinterState spoolerStateOf(const CupsPrinterStatusFacts& facts);

}  // namespace vireo
