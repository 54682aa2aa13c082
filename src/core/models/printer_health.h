#pragma once

namespace vireo {

// What a printer said about itself the last time it was asked, worst first
// among the answers: what the operator must fix before the next ticket.
enum class PrinterHealth {
    ready,
    paperNearEnd,
    paperOut,
    coverOpen,
    error,         // offline for another reason, or a fault it reports
    noAnswer,      // the connection could not be made
    notSupported,  // connected, but no status answer came back
    paused,        // a printer held in this computer's spooler: nothing prints until it is resumed
};

}  // namespace vireo
