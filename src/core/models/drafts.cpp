/*
 * Turns stored printers, templates and settings into editable drafts, and drafts into request
 * bodies. The from functions copy the editable values, so edits do not touch the source. Each
 * toJson translates enums to their wire names and builds a fresh object, leaving the draft as it
 * was.
 */
#include "core/models/drafts.h"

namespace vireo {

PrinterDraft PrinterDraft::fromPrinter(const Printer& p) {
    PrinterDraft d;
    d.name = p.name;
    d.function = p.function;
    d.host = p.host;
    d.port = p.port;
    d.widthMm = p.widthMm;
    d.columns = p.columns;
    d.leftMarginDots = p.leftMarginDots;
    d.rightMarginDots = p.rightMarginDots;
    d.drawerEnabled = p.drawerEnabled;
    d.cutEnabled = p.cutEnabled;
    d.profile = p.profile;
    d.defaultCopies = p.defaultCopies;
    d.footerBlankLines = p.footerBlankLines;
    // Only whether the printer is paused survives; the time of the pause is not carried into the
    // draft.
    d.paused = p.pausedAt.has_value();
    return d;
}

Json PrinterDraft::toJson() const {
    Json json = Json::object();
    json["name"] = name.trimmed().toStdString();
    json["function"] = printerFunctionToWire(function).toStdString();
    json["host"] = host.trimmed().toStdString();
    json["port"] = port;
    json["width_mm"] = widthMm;
    json["columns"] = columns;
    json["left_margin_dots"] = leftMarginDots;
    json["right_margin_dots"] = rightMarginDots;
    json["drawer_enabled"] = drawerEnabled;
    json["cut_enabled"] = cutEnabled;
    json["profile"] = printerProfileToWire(profile).toStdString();
    // Derived, not stored in the draft: termicaLogo gives true and any other profile false, so the
    // two keys cannot disagree.
    json["logo_enabled"] = profile == PrinterProfile::termicaLogo;
    json["default_copies"] = defaultCopies;
    json["footer_blank_lines"] = footerBlankLines;
    json["paused"] = paused;
    return json;
}

// Type, media and copies keep the struct's defaults: a ticket on thermal80, one copy of each.
TemplateDraft TemplateDraft::builtInExample() {
    TemplateDraft d;
    d.name = QStringLiteral("Ticket caja");
    d.header1 = QStringLiteral("Bar Ejemplo");
    d.header2 = QStringLiteral("Gracias por su visita");
    d.footer1 = QStringLiteral("Conserve su ticket");
    d.footer2 = QStringLiteral("IVA incluido");
    return d;
}

TemplateDraft TemplateDraft::fromTemplate(const PrintTemplate& t) {
    TemplateDraft d;
    d.name = t.name;
    d.documentType = t.documentType;
    d.media = t.media;
    d.header1 = t.header1;
    d.header2 = t.header2;
    d.footer1 = t.footer1;
    d.footer2 = t.footer2;
    d.ticketCopies = t.ticketCopies;
    d.receiptCopies = t.receiptCopies;
    return d;
}

Json TemplateDraft::toJson() const {
    Json json = Json::object();
    json["name"] = name.toStdString();
    json["document_type"] = documentTypeToWire(documentType).toStdString();
    json["media"] = templateMediaToWire(media).toStdString();
    // An absent line leaves its key out of the body, while a line that is present but empty is
    // sent as an empty string.
    if (header1) json["header1"] = header1->toStdString();
    if (header2) json["header2"] = header2->toStdString();
    if (footer1) json["footer1"] = footer1->toStdString();
    if (footer2) json["footer2"] = footer2->toStdString();
    // The two counts go in a nested object: two tickets and one receipt give {"ticket": 2,
    // "receipt": 1}.
    Json copies = Json::object();
    copies["ticket"] = ticketCopies;
    copies["receipt"] = receiptCopies;
    json["copies"] = copies;
    return json;
}

PrintSettingsDraft PrintSettingsDraft::fromSettings(const PrintSettings& s) {
    PrintSettingsDraft d;
    d.defaultPrinterId = s.defaultPrinterId;
    d.defaultChannel = s.defaultChannel;
    d.drawerOnCash = s.drawerOnCash;
    d.drawerOnCard = s.drawerOnCard;
    d.partialReceipt = s.partialReceipt;
    d.locale = s.locale;
    d.registerOverrides = s.registerOverrides;
    return d;
}

// A register has at most one entry: setting 7 and then 9 for register 3 leaves 9. Removing a
// register that has no entry does nothing.
void PrintSettingsDraft::setRegisterOverride(qint64 registerId, std::optional<qint64> printerId) {
    if (printerId) {
        registerOverrides.insert(registerId, *printerId);
    } else {
        registerOverrides.remove(registerId);
    }
}

Json PrintSettingsDraft::toJson() const {
    // Created as an object so that a draft without overrides sends {} and not null.
    Json overrides = Json::object();
    for (auto it = registerOverrides.cbegin(); it != registerOverrides.cend(); ++it) {
        // JSON keys must be text, so register 3 printing on printer 7 becomes {"3": 7}.
        overrides[std::to_string(it.key())] = it.value();
    }
    Json body = Json::object();
    // Both branches are wrapped in Json because the conditional needs one common type for a number
    // and null.
    body["default_printer_id"] = defaultPrinterId ? Json(*defaultPrinterId) : Json(nullptr);
    body["default_channel"] = defaultChannel.toStdString();
    body["drawer_on_cash"] = drawerOnCash;
    body["drawer_on_card"] = drawerOnCard;
    body["partial_receipt"] = partialReceiptToWire(partialReceipt).toStdString();
    body["locale"] = locale.toStdString();
    body["register_overrides"] = overrides;
    return body;
}

}  // namespace vireo
