#include "theme/status_meta.h"

#include <QCoreApplication>

#include "theme/colors.h"

namespace vireo {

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

QString jobActionLabel(JobAction action) {
    return action == JobAction::drawerOpen ? QCoreApplication::translate("StatusMeta", "Abrir cajón")
                                           : QCoreApplication::translate("StatusMeta", "Imprimir");
}

QString printerFunctionLabel(const QString& wireName) {
    if (wireName == QLatin1String("caja")) return QCoreApplication::translate("StatusMeta", "Caja");
    if (wireName == QLatin1String("cocina")) return QCoreApplication::translate("StatusMeta", "Cocina");
    if (wireName == QLatin1String("barra")) return QCoreApplication::translate("StatusMeta", "Barra");
    return wireName;
}

}  // namespace vireo
