/*
 * Sends a test print request and reports the outcome in a toast. sendTestJob turns the server's
 * refusal into a value, with an empty optional meaning success, so that a single callback handles
 * both outcomes. The task passes through the busy controller and then finishFor, which receives
 * the screen together with that callback.
 */
#include "features/common/test_print_action.h"

#include <QCoreApplication>
#include <QWidget>

#include <memory>
#include <optional>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "core/network/api_exception.h"
#include "core/utils/finish_for.h"
#include "widgets/toast.h"

namespace vireo {
namespace {

// The server's refusal, when it refused. The repository is asked for inside
// the task, so that a missing session also passes under the busy counter and
// fails like any other call.
QCoro::Task<std::optional<QString>> sendTestJob(SessionController& session, qint64 printerId) {
    // The coroutine holds its own share of the repository, which keeps it alive across the wait
    // even if the session lets go of it.
    const std::shared_ptr<HardwareRepository> repository = session.repository();
    try {
        co_await repository->createPrinterTest(printerId);
    } catch (const ApiException& e) {
        co_return e.message();
    }
    co_return std::nullopt;
}

}  // namespace

QCoro::Task<void> runTestPrint(QWidget* screen, SessionController& session, BusyController& busy, qint64 printerId,
                               QString printerName) {
    // This function is not a coroutine and may return before the callback runs, which is why the
    // name is captured by copy.
    return finishFor(screen, busy.busy(sendTestJob(session, printerId)),
                     [screen, printerName](const std::optional<QString>& refusal) {
                         if (refusal) {
                             showVireoToast(screen,
                                            QCoreApplication::translate("TestPrintAction",
                                                                        "No se pudo enviar la prueba: %1")
                                                .arg(*refusal),
                                            VireoToastType::error);
                         } else {
                             showVireoToast(screen,
                                            QCoreApplication::translate("TestPrintAction", "Prueba enviada a %1")
                                                .arg(printerName),
                                            VireoToastType::success);
                         }
                     });
}

}  // namespace vireo
