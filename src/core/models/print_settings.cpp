/*
 * Reads the centre's print policies and its cash registers from JSON. Optional keys that are
 * missing get a default, while a missing required key or a bad override ends the read with an
 * exception. The receipt policy goes through its wire text, so a missing key and an unknown word
 * both end as ask.
 */
#include "core/models/print_settings.h"

#include "core/utils/errors.h"

namespace vireo {

QString partialReceiptToWire(PartialReceiptPolicy value) {
    switch (value) {
        case PartialReceiptPolicy::always: return QStringLiteral("always");
        case PartialReceiptPolicy::ask: return QStringLiteral("ask");
        case PartialReceiptPolicy::never: return QStringLiteral("never");
    }
    return QStringLiteral("ask");
}

PartialReceiptPolicy partialReceiptFromWire(const QString& text) {
    if (text == QLatin1String("always")) return PartialReceiptPolicy::always;
    if (text == QLatin1String("never")) return PartialReceiptPolicy::never;
    return PartialReceiptPolicy::ask;
}

PrintSettings PrintSettings::fromJson(const Json& json) {
    PrintSettings s;
    s.id = json::requireInt(json, "id");
    // Read for the check alone; the centre's id is not stored.
    json::requireInt(json, "center_id");
    s.defaultPrinterId = json::optionalInt(json, "default_printer_id");
    // These fallbacks repeat the member initialisers in the header. Change both together, or a
    // default-built PrintSettings will differ from one parsed without the optional keys.
    s.defaultChannel = json::optionalString(json, "default_channel").value_or(QStringLiteral("papel"));
    s.drawerOnCash = json::optionalBool(json, "drawer_on_cash").value_or(true);
    s.drawerOnCard = json::optionalBool(json, "drawer_on_card").value_or(false);
    s.partialReceipt = partialReceiptFromWire(json::optionalString(json, "partial_receipt").value_or(QStringLiteral("ask")));
    s.locale = json::optionalString(json, "locale").value_or(QStringLiteral("es"));
    // Only an object carries overrides; anything else (absent, null, a list)
    // means none.
    if (const auto it = json.find("register_overrides"); it != json.end() && it->is_object()) {
        for (const auto& [key, value] : it->items()) {
            bool ok = false;
            // JSON object keys are text, so the register id has to be converted: {"7": 3} sends
            // register 7 to printer 3. The ok flag is needed because toLongLong returns 0 on
            // failure, which would otherwise pass for register 0.
            const qint64 registerId = QString::fromStdString(key).toLongLong(&ok);
            if (!ok) {
                throw SchemaError(QStringLiteral("register_overrides: la clave \"%1\" no es un entero")
                                      .arg(QString::fromStdString(key)));
            }
            // insert replaces an earlier value, so if two keys give the same number, such as "7"
            // and "07", the one visited last stays.
            s.registerOverrides.insert(registerId, json::asInt(value, "register_overrides"));
        }
    }
    return s;
}

CashRegister CashRegister::fromJson(const Json& json) {
    // Braced values are evaluated left to right and fill the fields in declaration order, so the
    // id is checked before the name.
    return {json::requireInt(json, "id"), json::requireString(json, "name")};
}

}  // namespace vireo
