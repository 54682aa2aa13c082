// The configuration document (GET /hardware/config), read as the session
// reads it: decoded like every answer, then HardwareConfig::fromJson.
#include "core/models/hardware_config.h"
#include "core/utils/errors.h"
#include "fuzz_support.h"

using namespace vireo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Json answer = fuzz::decodeAnswer(fuzz::bytes(data, size));
    HardwareConfig config;
    try {
        config = HardwareConfig::fromJson(answer);
    } catch (const SchemaError&) {
        return 0;
    } catch (const FormatError&) {
        return 0;
    }
    // What the agent does next with an accepted configuration.
    (void)config.etag();
    for (const qint64 id : config.printerIds) (void)config.endpointFor(id);
    for (const Printer& printer : config.printers) (void)config.endpointFor(printer.id);
    return 0;
}
