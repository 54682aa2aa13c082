#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/models/print_settings.h"
#include "core/models/print_template.h"
#include "core/models/printer.h"
#include "core/utils/json.h"

namespace vireo {

// The centre's hardware configuration, versioned as a whole by `generation`.
struct HardwareConfig {
    QString agentName;
    QString centerName;
    QList<Printer> printers;
    QList<PrintTemplate> templates;
    PrintSettings printSettings;
    QList<CashRegister> cashRegisters;
    QList<qint64> printerIds;
    qint64 generation = 0;
    // The oldest agent the TPV accepts: shown to a technician, never acted on.
    QString minAgentVersion;

    // Reads the answer's "data"; throws SchemaError / FormatError.
    static HardwareConfig fromJson(const Json& answer);

    QString etag() const { return QStringLiteral("cfg-") + QString::number(generation); }
    std::optional<PrinterEndpoint> endpointFor(qint64 printerId) const;

    bool operator==(const HardwareConfig&) const = default;
};

}  // namespace vireo
