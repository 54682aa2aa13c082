#include "features/printers/test_print_action.h"

#include <QCoreApplication>
#include <QPointer>
#include <QWidget>

#include <optional>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "core/network/api_exception.h"
#include "widgets/toast.h"

namespace vireo {
namespace {

// The repository is asked for inside the task, so that a missing session
// also passes under the busy counter and fails like any other call.
QCoro::Task<QString> sendTestJob(SessionController& session, qint64 printerId) {
    const std::shared_ptr<HardwareRepository> repository = session.repository();
    co_return co_await repository->createPrinterTest(printerId);
}

}  // namespace

QCoro::Task<void> runTestPrint(QWidget* screen, SessionController& session, BusyController& busy, qint64 printerId,
                               QString printerName) {
    const QPointer<QWidget> alive(screen);
    std::optional<QString> refusal;
    try {
        co_await busy.busy(sendTestJob(session, printerId));
    } catch (const ApiException& e) {
        refusal = e.message();
    }
    if (!alive) co_return;
    if (refusal) {
        showVireoToast(screen,
                       QCoreApplication::translate("TestPrintAction", "No se pudo enviar la prueba: %1").arg(*refusal),
                       VireoToastType::error);
    } else {
        showVireoToast(screen, QCoreApplication::translate("TestPrintAction", "Prueba enviada a %1").arg(printerName),
                       VireoToastType::success);
    }
}

}  // namespace vireo
