/*
 * Builds a changed copy of a snapshot: given values replace current ones, and a clear flag wins
 * over both.
 */
#include "app/windows_bridge_state.h"

#include <utility>

namespace vireo {

WindowsBridgeState WindowsBridgeState::copyWith(Changes changes) const {
    WindowsBridgeState next;
    next.availablePrinters = changes.availablePrinters ? std::move(*changes.availablePrinters) : availablePrinters;
    if (!changes.clearServing) {
        next.servingPrinter = changes.servingPrinter ? std::move(changes.servingPrinter) : servingPrinter;
        next.port = changes.port ? changes.port : port;
    }
    // The current error is not copied: without a new message the result has none.
    if (!changes.clearError) next.errorMessage = std::move(changes.errorMessage);
    return next;
}

}  // namespace vireo
