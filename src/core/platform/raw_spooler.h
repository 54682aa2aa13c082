#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/platform/raw_support.h"
#include "core/platform/spooler_printer_state.h"

namespace vireo {

// One printer the spooler knows, and whether its driver takes raw documents.
struct InstalledPrinter {
    std::string name;
    RawSupport raw = RawSupport::unknown;

    bool operator==(const InstalledPrinter&) const = default;
};

// The operating system's print spooler, reached for raw documents: the bytes
// go to the printer exactly as given, with no driver rendering in between.
// Printer names are UTF-8. The calls are synchronous.
class RawSpooler {
public:
    virtual ~RawSpooler() = default;
    // The installed printers in the order the system gives them; empty names
    // are left out. Empty when there are none or the spooler cannot be asked.
    // A printer whose driver cannot be asked is listed, its support unknown.
    virtual std::vector<InstalledPrinter> listInstalledPrinters() = 0;
    // One document holding `bytes`; true only when the spooler accepted every byte.
    virtual bool sendRawBytes(const std::string& printerName, std::string_view bytes) = 0;
    // What the spooler knows of the printer now (offline, paused, out of
    // paper, jobs held in error); none when it cannot be asked. It may block
    // for as long as the spooler takes: never asked on the interface thread.
    virtual std::optional<SpoolerPrinterState> printerState(const std::string& printerName) {
        static_cast<void>(printerName);
        return std::nullopt;
    }
};

// The spooler of the system the agent was built for.
class SystemRawSpooler final : public RawSpooler {
public:
    std::vector<InstalledPrinter> listInstalledPrinters() override;
    bool sendRawBytes(const std::string& printerName, std::string_view bytes) override;
    std::optional<SpoolerPrinterState> printerState(const std::string& printerName) override;
};

}  // namespace vireo
