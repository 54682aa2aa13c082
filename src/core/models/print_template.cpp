/*
 * Reads one print template from JSON and maps its paper width and document type to and from their
 * wire texts. Unknown texts are not refused: they fall back to the 80 width and to ticket, so
 * converting back may give a different text from the one received.
 */
#include "core/models/print_template.h"

namespace vireo {

QString templateMediaToWire(TemplateMedia value) {
    switch (value) {
        case TemplateMedia::thermal50: return QStringLiteral("thermal_50");
        case TemplateMedia::thermal58: return QStringLiteral("thermal_58");
        case TemplateMedia::thermal80: return QStringLiteral("thermal_80");
    }
    // Reached only by a value outside the enum; it gives the same width that templateMediaFromWire
    // falls back to.
    return QStringLiteral("thermal_80");
}

TemplateMedia templateMediaFromWire(const QString& text) {
    if (text == QLatin1String("thermal_50")) return TemplateMedia::thermal50;
    if (text == QLatin1String("thermal_58")) return TemplateMedia::thermal58;
    // An unlisted text such as "thermal_72" ends here and would be written back as "thermal_80".
    return TemplateMedia::thermal80;
}

QString documentTypeToWire(TemplateDocumentType value) {
    return value == TemplateDocumentType::receipt ? QStringLiteral("receipt") : QStringLiteral("ticket");
}

TemplateDocumentType documentTypeFromWire(const QString& text) {
    return text == QLatin1String("receipt") ? TemplateDocumentType::receipt : TemplateDocumentType::ticket;
}

PrintTemplate PrintTemplate::fromJson(const Json& json) {
    PrintTemplate t;
    t.id = json::requireInt(json, "id");
    t.name = json::requireString(json, "name");
    t.documentType = documentTypeFromWire(json::requireString(json, "document_type"));
    t.media = templateMediaFromWire(json::requireString(json, "media"));
    t.header1 = json::optionalString(json, "header1");
    t.header2 = json::optionalString(json, "header2");
    t.footer1 = json::optionalString(json, "footer1");
    t.footer2 = json::optionalString(json, "footer2");
    // Missing or null leaves both counts at their initial 1; another type that is not an object is
    // refused by expectObject. Each count has its own default: {"ticket": 2} gives two tickets and
    // one receipt.
    if (const auto it = json.find("copies"); it != json.end() && !it->is_null()) {
        json::expectObject(*it, "copies");
        t.ticketCopies = json::optionalInt(*it, "ticket").value_or(1);
        t.receiptCopies = json::optionalInt(*it, "receipt").value_or(1);
    }
    // The results of this call and of the other two bare ones below are dropped; PrintTemplate has
    // no fields for them.
    json::optionalInt(json, "footer_blank_lines");
    json::optionalBool(json, "is_system");
    // A template that does not say it is active counts as inactive, the opposite of Printer, where
    // a missing "active" means true.
    t.isActive = json::optionalBool(json, "is_active").value_or(false);
    json::optionalBool(json, "is_applied");
    return t;
}

}  // namespace vireo
