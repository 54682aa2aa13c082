/*
 * Reads one printer from JSON and maps its function and profile to and from their wire texts.
 * Identity, address, paper width, the drawer and cut switches, function and profile are required;
 * layout, copies and state have defaults. Unknown function or profile texts fall back to caja and
 * termica, so a new word from the server does not block the whole configuration.
 */
#include "core/models/printer.h"

namespace vireo {

QString printerFunctionToWire(PrinterFunction value) {
    switch (value) {
        case PrinterFunction::caja: return QStringLiteral("caja");
        case PrinterFunction::cocina: return QStringLiteral("cocina");
        case PrinterFunction::barra: return QStringLiteral("barra");
    }
    // Reached only by a value outside the enum, and equal to the fallback used for reading.
    return QStringLiteral("caja");
}

PrinterFunction printerFunctionFromWire(const QString& text) {
    if (text == QLatin1String("cocina")) return PrinterFunction::cocina;
    if (text == QLatin1String("barra")) return PrinterFunction::barra;
    return PrinterFunction::caja;
}

QString printerProfileToWire(PrinterProfile value) {
    switch (value) {
        case PrinterProfile::soloTexto: return QStringLiteral("solo_texto");
        case PrinterProfile::termica: return QStringLiteral("termica");
        case PrinterProfile::termicaLogo: return QStringLiteral("termica_logo");
    }
    return QStringLiteral("termica");
}

PrinterProfile printerProfileFromWire(const QString& text) {
    if (text == QLatin1String("solo_texto")) return PrinterProfile::soloTexto;
    if (text == QLatin1String("termica_logo")) return PrinterProfile::termicaLogo;
    // Takes "termica" itself as well as unknown words, so a profile added on the server needs a
    // line here before it can be told apart.
    return PrinterProfile::termica;
}

Printer Printer::fromJson(const Json& json) {
    Printer p;
    p.id = json::requireInt(json, "id");
    json::requireInt(json, "center_id");
    p.name = json::requireString(json, "name");
    p.function = printerFunctionFromWire(json::requireString(json, "function"));
    p.host = json::requireString(json, "host");
    p.port = json::requireInt(json, "port");
    p.widthMm = json::requireInt(json, "width_mm");
    // The defaults from here on match the initialisers in the header and must change with them.
    p.columns = json::optionalInt(json, "columns").value_or(42);
    p.leftMarginDots = json::optionalInt(json, "left_margin_dots").value_or(0);
    p.rightMarginDots = json::optionalInt(json, "right_margin_dots").value_or(0);
    p.drawerEnabled = json::requireBool(json, "drawer_enabled");
    p.cutEnabled = json::requireBool(json, "cut_enabled");
    p.footerBlankLines = json::optionalInt(json, "footer_blank_lines").value_or(0);
    json::optionalBool(json, "logo_enabled");
    p.profile = printerProfileFromWire(json::requireString(json, "profile"));
    p.defaultCopies = json::optionalInt(json, "default_copies").value_or(1);
    // No text means the printer is not paused. A text that is not a date makes parse throw, which
    // ends the read of this printer.
    if (const auto paused = json::optionalString(json, "paused_at")) p.pausedAt = DateTime::parse(*paused);
    p.active = json::optionalBool(json, "active").value_or(true);
    // Checks the shape without storing it: missing or null is accepted, otherwise it must be an
    // array whose items each have an integer id.
    if (const auto it = json.find("served_by"); it != json.end() && !it->is_null()) {
        // Called only for the exception it throws, since the value is already known not to be an
        // array.
        if (!it->is_array()) json::requireArray(json, "served_by");
        for (const Json& agent : *it) json::requireInt(agent, "id");
    }
    return p;
}

}  // namespace vireo
