/*
 * Describes a printer as a plain value, with its address, paper layout and state. HardwareConfig
 * keeps a list of these and, given an id, returns only the endpoint, which is all that is needed
 * to know where to write. The FromWire functions turn server texts into the enums and never fail
 * on an unknown word.
 */
#pragma once

#include <QString>

#include <optional>

#include "core/utils/date_time.h"
#include "core/utils/json.h"

namespace vireo {

enum class PrinterFunction { caja, cocina, barra };
enum class PrinterProfile { soloTexto, termica, termicaLogo };

QString printerFunctionToWire(PrinterFunction value);
PrinterFunction printerFunctionFromWire(const QString& text);  // unknown → caja
QString printerProfileToWire(PrinterProfile value);
PrinterProfile printerProfileFromWire(const QString& text);  // unknown → termica

// Where a job's bytes are written.
struct PrinterEndpoint {
    QString host;
    qint64 port = 0;
    bool operator==(const PrinterEndpoint&) const = default;
};

struct Printer {
    qint64 id = 0;
    QString name;
    PrinterFunction function = PrinterFunction::caja;
    QString host;
    qint64 port = 0;
    qint64 widthMm = 0;
    // Same number as the fallback in fromJson; keep the two equal.
    qint64 columns = 42;
    qint64 leftMarginDots = 0;
    qint64 rightMarginDots = 0;
    bool drawerEnabled = false;
    bool cutEnabled = false;
    qint64 footerBlankLines = 0;
    PrinterProfile profile = PrinterProfile::termica;
    qint64 defaultCopies = 1;
    // A value means the printer is paused and tells since when; nullopt means it is not. This is
    // separate from active.
    std::optional<DateTime> pausedAt;
    bool active = true;

    static Printer fromJson(const Json& json);
    // Returns a copy, so the endpoint stays valid after the printer or its configuration is gone.
    PrinterEndpoint endpoint() const { return {host, port}; }

    bool operator==(const Printer&) const = default;
};

}  // namespace vireo
