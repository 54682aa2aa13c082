/*
 * Turns job, printer and function values into the words and colours the interface shows for them.
 * The labels are translated on each call, in the "StatusMeta" context, so a caller that keeps a
 * result keeps the language it was made in.
 */
#include "theme/status_meta.h"

#include <QCoreApplication>

#include "theme/colors.h"

namespace vireo {

// The switch has no default, so a compiler can warn when a new status lacks a case. A value
// outside the enumeration falls through to an empty label with invalid colours.
StatusMeta jobResultMeta(JobResultStatus status) {
    switch (status) {
        case JobResultStatus::sent:
            return {QCoreApplication::translate("StatusMeta", "Enviado"), colors::success, colors::successTint};
        case JobResultStatus::failed:
            return {QCoreApplication::translate("StatusMeta", "Fallido"), colors::danger, colors::dangerTint};
        case JobResultStatus::uncertain:
            return {QCoreApplication::translate("StatusMeta", "Incierto"), colors::warning, colors::warningTint};
    }
    return {};
}

// Red stands for a printer that cannot print as it is, amber for one that needs attention or is
// paused. No answer and no status support are grey, because they say nothing about the printer's
// condition.
StatusMeta printerHealthMeta(PrinterHealth health) {
    switch (health) {
        case PrinterHealth::ready:
            return {QCoreApplication::translate("StatusMeta", "Lista"), colors::success, colors::successTint};
        case PrinterHealth::paperNearEnd:
            return {QCoreApplication::translate("StatusMeta", "Poco papel"), colors::warning, colors::warningTint};
        case PrinterHealth::paperOut:
            return {QCoreApplication::translate("StatusMeta", "Sin papel"), colors::danger, colors::dangerTint};
        case PrinterHealth::coverOpen:
            return {QCoreApplication::translate("StatusMeta", "Tapa abierta"), colors::danger, colors::dangerTint};
        case PrinterHealth::error:
            return {QCoreApplication::translate("StatusMeta", "Error"), colors::danger, colors::dangerTint};
        case PrinterHealth::noAnswer:
            return {QCoreApplication::translate("StatusMeta", "No responde"), colors::textMuted, colors::page};
        case PrinterHealth::notSupported:
            return {QCoreApplication::translate("StatusMeta", "Sin estado"), colors::textMuted, colors::page};
        case PrinterHealth::paused:
            return {QCoreApplication::translate("StatusMeta", "En pausa"), colors::warning, colors::warningTint};
    }
    return {};
}

// Anything other than drawerOpen is labelled as printing, so a new action needs a case here.
QString jobActionLabel(JobAction action) {
    return action == JobAction::drawerOpen ? QCoreApplication::translate("StatusMeta", "Abrir cajón")
                                           : QCoreApplication::translate("StatusMeta", "Imprimir");
}

// The comparison is exact and case-sensitive: "caja" becomes the translated "Caja", while "CAJA"
// comes back as it is.
QString printerFunctionLabel(const QString& wireName) {
    if (wireName == QLatin1String("caja")) return QCoreApplication::translate("StatusMeta", "Caja");
    if (wireName == QLatin1String("cocina")) return QCoreApplication::translate("StatusMeta", "Cocina");
    if (wireName == QLatin1String("barra")) return QCoreApplication::translate("StatusMeta", "Barra");
    return wireName;
}

}  // namespace vireo
