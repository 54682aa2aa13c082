#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

#include "core/platform/firewall.h"
#include "core/platform/raw_support.h"
#include "core/platform/spooler_printer_state.h"

namespace vireo {

// One snapshot of the USB printer bridge (a plain value), as the bridge card shows it.
struct WindowsBridgeState {
    // The installed printers, as last listed; false until the first
    // listing answered (it runs off the interface thread).
    QStringList availablePrinters;
    bool printersListed = false;
    // What each listed printer's driver says of raw documents.
    QHash<QString, RawSupport> rawSupport;
    // Both absent while idle.
    std::optional<QString> servingPrinter;
    std::optional<int> port;
    std::optional<QString> errorMessage;
    // The shared printer as the spooler last told it; absent while idle,
    // before the first answer, and when the spooler could not say.
    std::optional<SpoolerPrinterState> printerState;
    // Whether the firewall lets other computers reach the port served;
    // absent while idle, before the first answer, and where the agent does
    // not ask a firewall (outside Windows).
    std::optional<FirewallReach> firewall;
    // While Windows asks for consent to allow the port.
    bool firewallAllowing = false;
    // How the operator's last request to allow the port ended; dropped when
    // the port served changes.
    std::optional<FirewallAllowOutcome> firewallAllowEnded;

    // Unknown for a printer that was not listed.
    RawSupport rawSupportOf(const QString& printer) const { return rawSupport.value(printer, RawSupport::unknown); }

    bool operator==(const WindowsBridgeState&) const = default;
};

}  // namespace vireo
