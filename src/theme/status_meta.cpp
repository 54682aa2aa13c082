#include "theme/status_meta.h"

#include <QCoreApplication>

namespace vireo {

StatusMeta jobResultMeta(JobResultStatus status) {
    switch (status) {
        case JobResultStatus::sent:
            return {QCoreApplication::translate("StatusMeta", "Enviado"), QColor(0x16A34A), QColor(0xEAF7EE)};
        case JobResultStatus::failed:
            return {QCoreApplication::translate("StatusMeta", "Fallido"), QColor(0xDC2626), QColor(0xFDECEC)};
        case JobResultStatus::uncertain:
            return {QCoreApplication::translate("StatusMeta", "Incierto"), QColor(0xB4790E), QColor(0xFDF3E3)};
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
