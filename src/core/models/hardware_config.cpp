/*
 * Builds a whole configuration from a server answer and finds a printer's address in it. fromJson
 * walks the "data" object and hands nested parts to their own types' fromJson; an exception from
 * one of them ends the read, so a caller gets a full configuration or none. endpointFor then works
 * on the parsed list.
 */
#include "core/models/hardware_config.h"

namespace vireo {

HardwareConfig HardwareConfig::fromJson(const Json& answer) {
    const Json& data = json::requireObject(answer, "data");
    HardwareConfig c;
    const Json& agent = json::requireObject(data, "agent");
    // The result is dropped: the call is here for its check of the key, not for the value.
    json::requireInt(agent, "id");
    c.agentName = json::requireString(agent, "name");
    const Json& center = json::requireObject(data, "center");
    json::requireInt(center, "id");
    c.centerName = json::requireString(center, "name");
    json::optionalBool(center, "logo_available");
    for (const Json& p : json::requireArray(data, "printers")) c.printers.append(Printer::fromJson(p));
    for (const Json& t : json::requireArray(data, "templates")) c.templates.append(PrintTemplate::fromJson(t));
    c.printSettings = PrintSettings::fromJson(json::requireObject(data, "print_settings"));
    for (const Json& r : json::requireArray(data, "cash_registers")) c.cashRegisters.append(CashRegister::fromJson(r));
    for (const Json& id : json::requireArray(data, "printer_ids")) c.printerIds.append(json::asInt(id, "printer_ids"));
    // etag() is built from this number: generation 12 gives "cfg-12".
    c.generation = json::requireInt(data, "generation");
    c.minAgentVersion = json::requireString(data, "min_agent_version");
    return c;
}

// Scans in list order, so the first printer wins if two share an id. Paused and inactive printers
// match as well.
std::optional<PrinterEndpoint> HardwareConfig::endpointFor(qint64 printerId) const {
    for (const Printer& p : printers) {
        if (p.id == printerId) return p.endpoint();
    }
    return std::nullopt;
}

}  // namespace vireo
