/*
 * Holds the centre's print policies and its cash registers as plain values that HardwareConfig
 * stores and compares. The initialisers are the policy in force before anything is read, and
 * fromJson falls back to the same values for missing optional keys.
 */
#pragma once

#include <QMap>
#include <QString>

#include <optional>

#include "core/utils/json.h"

namespace vireo {

enum class PartialReceiptPolicy { always, ask, never };
QString partialReceiptToWire(PartialReceiptPolicy value);
PartialReceiptPolicy partialReceiptFromWire(const QString& text);  // unknown → ask

// The centre's print policies.
struct PrintSettings {
    qint64 id = 0;
    // nullopt means that no default printer was given, which is different from an id of 0.
    std::optional<qint64> defaultPrinterId;
    QString defaultChannel = QStringLiteral("papel");
    bool drawerOnCash = true;
    bool drawerOnCard = false;
    PartialReceiptPolicy partialReceipt = PartialReceiptPolicy::ask;
    QString locale = QStringLiteral("es");
    // Holds at most one printer per register; a register without an entry has no override.
    QMap<qint64, qint64> registerOverrides;  // cash register id → printer id

    static PrintSettings fromJson(const Json& json);

    // HardwareConfig's own defaulted comparison depends on this one. A field added here is
    // compared without further work.
    bool operator==(const PrintSettings&) const = default;
};

struct CashRegister {
    qint64 id = 0;
    QString name;

    static CashRegister fromJson(const Json& json);
    bool operator==(const CashRegister&) const = default;
};

}  // namespace vireo
