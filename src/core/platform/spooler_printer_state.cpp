#include "core/platform/spooler_printer_state.h"

#include <algorithm>
#include <string_view>

namespace vireo {

namespace {

// Spelled here, with Windows' values, because the decision is compiled
// everywhere.
constexpr std::uint32_t kStatusPaused = 0x1;
constexpr std::uint32_t kStatusError = 0x2;
constexpr std::uint32_t kStatusPaperJam = 0x8;
constexpr std::uint32_t kStatusPaperOut = 0x10;
constexpr std::uint32_t kStatusPaperProblem = 0x40;
constexpr std::uint32_t kStatusOffline = 0x80;
constexpr std::uint32_t kStatusOutputBinFull = 0x800;
constexpr std::uint32_t kStatusNotAvailable = 0x1000;
constexpr std::uint32_t kStatusNoToner = 0x40000;
constexpr std::uint32_t kStatusUserIntervention = 0x100000;
constexpr std::uint32_t kStatusDoorOpen = 0x400000;
constexpr std::uint32_t kStatusServerUnknown = 0x800000;
constexpr std::uint32_t kAttributeWorkOffline = 0x400;
constexpr std::uint32_t kJobStatusError = 0x2;

constexpr int kCupsStopped = 5;

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

SpoolerPrinterState spoolerStateOf(const WindowsPrinterStatusFacts& facts) {
    SpoolerPrinterState state;
    state.jobsInError = static_cast<int>(std::count_if(facts.jobStatuses.begin(), facts.jobStatuses.end(),
                                                       [](std::uint32_t job) { return (job & kJobStatusError) != 0; }));
    const std::uint32_t status = facts.status;
    // Worst first: what the operator must fix before anything else prints.
    if ((facts.attributes & kAttributeWorkOffline) != 0 ||
        (status & (kStatusOffline | kStatusNotAvailable | kStatusServerUnknown)) != 0) {
        state.health = PrinterHealth::noAnswer;
    } else if ((status & kStatusPaperOut) != 0) {
        state.health = PrinterHealth::paperOut;
    } else if ((status & kStatusDoorOpen) != 0) {
        state.health = PrinterHealth::coverOpen;
    } else if ((status & (kStatusError | kStatusPaperJam | kStatusPaperProblem | kStatusOutputBinFull |
                          kStatusNoToner | kStatusUserIntervention)) != 0) {
        state.health = PrinterHealth::error;
    } else if ((status & kStatusPaused) != 0) {
        state.health = PrinterHealth::paused;
    } else if (state.jobsInError > 0) {
        state.health = PrinterHealth::error;  // the printer may be fine; its queue is stuck
    }
    return state;
}

SpoolerPrinterState spoolerStateOf(const CupsPrinterStatusFacts& facts) {
    SpoolerPrinterState state;
    state.jobsInError = facts.stoppedJobs;
    bool offline = false;
    bool paperOut = false;
    bool coverOpen = false;
    bool error = false;
    for (const std::string& reason : facts.reasons) {
        // A "-warning" or "-report" on a paper or cover reason is advice
        // (paper running low); "offline-report" is what a backend says of
        // a printer that does not answer.
        const bool warning = endsWith(reason, "-warning");
        if (reason.rfind("offline", 0) == 0) offline = true;
        if (!warning && (reason.rfind("media-empty", 0) == 0 || reason.rfind("media-needed", 0) == 0)) paperOut = true;
        if (!warning && (reason.rfind("door-open", 0) == 0 || reason.rfind("cover-open", 0) == 0)) coverOpen = true;
        if (endsWith(reason, "-error") || reason.rfind("media-jam", 0) == 0) error = true;
    }
    if (offline) {
        state.health = PrinterHealth::noAnswer;
    } else if (paperOut) {
        state.health = PrinterHealth::paperOut;
    } else if (coverOpen) {
        state.health = PrinterHealth::coverOpen;
    } else if (error) {
        state.health = PrinterHealth::error;
    } else if (facts.state == kCupsStopped) {
        // cupsdisable, or CUPS stopping the queue after a backend failed:
        // either way nothing prints until it is resumed.
        state.health = PrinterHealth::paused;
    } else if (state.jobsInError > 0) {
        state.health = PrinterHealth::error;
    }
    return state;
}

}  // namespace vireo
