#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vireo {

// Whether a printer's driver lets the agent's raw documents (ESC/POS bytes)
// reach the printer as they are.
enum class RawSupport {
    // Nothing renders in between: the bytes arrive unchanged.
    accepts,
    // A CUPS queue with a driver of its own. The agent's job is marked raw,
    // so it still passes untouched; worth a note, not a refusal.
    filters,
    // A Windows driver that renders through XPS (a v4 driver) or whose print
    // processor takes no RAW documents: raw bytes print as nothing or garbage.
    refuses,
    // The spooler could not say; treated as accepts.
    unknown,
};

// The stable name of `support` in the status's JSON.
const char* rawSupportName(RawSupport support);

// What winspool says of one printer: the attributes of its driver
// (DRIVER_INFO_8W::dwPrinterDriverAttributes) and the data types of its print
// processor (EnumPrintProcessorDatatypesW); each absent when the question
// failed. Plain values, so that the decision is tested on any system.
struct WindowsDriverFacts {
    std::optional<std::uint32_t> driverAttributes;
    std::optional<std::vector<std::string>> processorDataTypes;
};

// PRINTER_DRIVER_XPS: the driver renders through XPS (a v4 driver). Spelled
// here because not every Windows header has it.
inline constexpr std::uint32_t kPrinterDriverXps = 0x2;

RawSupport rawSupportOf(const WindowsDriverFacts& facts);

// What CUPS says of one queue (the destination's options): its
// "printer-make-and-model" and "printer-type"; absent when not given.
struct CupsQueueFacts {
    std::optional<std::string> makeAndModel;
    std::optional<std::uint32_t> printerType;
};

// CUPS names a queue without a driver so, whatever the queue is called.
inline constexpr const char* kCupsRawMakeAndModel = "Local Raw Printer";
// printer-type's bit for a class (several queues behind one name).
inline constexpr std::uint32_t kCupsPrinterClass = 0x1;

RawSupport rawSupportOf(const CupsQueueFacts& facts);

}  // namespace vireo
