/*
 * Turns the outcome of a configuration write, or the loss of a draft, into one toast, worded by
 * the caller, the server or the translations.
 */
#include "features/common/config_write_notice.h"

#include <QCoreApplication>

#include "app/config_write.h"
#include "widgets/toast.h"

namespace vireo {

void showConfigWriteResult(QWidget* screen, const ConfigWriteResult& result, const QString& savedText,
                           const QString& conflictText) {
    // Without a default label, compilers that check enum switches can warn when a new outcome has
    // no case here.
    switch (result.outcome) {
        case ConfigWriteResult::Outcome::saved:
            showVireoToast(screen, savedText, VireoToastType::success);
            return;
        case ConfigWriteResult::Outcome::conflict:
            showVireoToast(screen, conflictText, VireoToastType::error);
            return;
        case ConfigWriteResult::Outcome::refused:
            // Neither caller text is used here.
            showVireoToast(screen, result.message, VireoToastType::error);
            return;
    }
}

QString saveAgainConflictText() {
    // Translated on each call, so the text follows the language installed at that moment.
    return QCoreApplication::translate("ConfigWrite",
                                       "Otro equipo cambió la configuración. Se recargó — revisa y guarda de nuevo.");
}

void showDraftDiscarded(QWidget* screen) {
    showVireoToast(screen,
                   QCoreApplication::translate(
                       "ConfigWrite", "La configuración cambió en el TPV; se descartaron los cambios sin guardar."),
                   VireoToastType::error);
}

}  // namespace vireo
