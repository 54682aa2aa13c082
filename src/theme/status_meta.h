#pragma once

#include <QColor>
#include <QString>

#include "core/models/hardware_job.h"
#include "core/models/job_result_status.h"
#include "core/models/printer_health.h"

namespace vireo {

// Label and colours of a value shown as a badge, in the interface language.
struct StatusMeta {
    QString label;
    QColor color;       // text
    QColor background;

    bool operator==(const StatusMeta&) const = default;
};

StatusMeta jobResultMeta(JobResultStatus status);
// What a printer answered about itself, as its chip shows it.
StatusMeta printerHealthMeta(PrinterHealth health);
QString jobActionLabel(JobAction action);
// Takes a printer function's wire name; names outside the three come back unchanged.
QString printerFunctionLabel(const QString& wireName);

}  // namespace vireo
