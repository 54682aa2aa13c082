#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/platform/raw_support.h"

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
};

// The spooler of the system the agent was built for.
class SystemRawSpooler final : public RawSpooler {
public:
    std::vector<InstalledPrinter> listInstalledPrinters() override;
    bool sendRawBytes(const std::string& printerName, std::string_view bytes) override;
};

}  // namespace vireo
