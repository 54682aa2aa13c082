#include "app/windows_bridge_controller.h"

#include <QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/platform/raw_spooler.h"
#include "core/services/app_logger.h"
#include "core/services/windows_print_bridge.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/unhandled.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("WindowsBridgeController");

// The agent's own errors have a text form of their own; anything else shows
// what it says.
QString textForm(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const VireoError& e) {
        return e.textForm();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return WindowsBridgeController::tr("error desconocido");
    }
}

}  // namespace

WindowsBridgeController::WindowsBridgeController(std::shared_ptr<RawSpooler> spooler, WindowsBridgeStore& store,
                                                 AppLogger& logger, QObject* parent,
                                                 std::chrono::milliseconds restoreRetry, int restoreAttempts)
    : QObject(parent),
      m_store(store),
      m_logger(logger),
      m_bridge(new WindowsPrintBridge(spooler, &logger, WindowsPrintBridge::kIdleTimeout, this)),
      m_spooler(std::move(spooler)),
      m_restoreRetry(restoreRetry),
      m_restoreAttempts(restoreAttempts) {
    // A document that did not print is shown on the card, not only logged.
    connect(m_bridge, &WindowsPrintBridge::documentRefused, this, [this](const QString& printerName) {
        setState(m_state.copyWith(
            {.errorMessage = tr("Windows rechazó el último documento para \"%1\": no se imprimió. Comprueba que la "
                                "impresora sigue instalada con ese nombre.")
                                 .arg(printerName)}));
    });
    refreshPrinters();
    spawn(restoreSharedPrinter(), QStringLiteral("WindowsBridgeController.restore"));
}

WindowsBridgeController::~WindowsBridgeController() { m_bridge->stop(); }

QCoro::Task<void> WindowsBridgeController::restoreSharedPrinter() {
    const QPointer<WindowsBridgeController> alive(this);
    std::optional<WindowsBridgeStore::Share> share;
    try {
        share = co_await m_store.read();
    } catch (...) {
        // A stored value that cannot be read ends the restore: the bridge stays idle.
        co_return;
    }
    if (!alive || !share) co_return;
    for (int attempt = 1; !m_state.availablePrinters.contains(share->printerName); ++attempt) {
        if (attempt >= m_restoreAttempts) {
            // Kept: the printer may be installed again before the next start.
            m_logger.warn(kTag,
                          QStringLiteral("no se restauró el share de \"%1\": ya no está entre las impresoras instaladas")
                              .arg(share->printerName));
            setState(m_state.copyWith(
                {.errorMessage = tr("No se volvió a compartir \"%1\": ya no está entre las impresoras instaladas. "
                                    "Elige la impresora y compártela de nuevo.")
                                     .arg(share->printerName)}));
            co_return;
        }
        co_await QCoro::sleepFor(m_restoreRetry);
        // Meanwhile the operator may have shared a printer: that one stays.
        if (!alive || m_disposed || m_state.servingPrinter) co_return;
        refreshPrinters();
    }
    // A port out of range stays out of range (and is refused by start) instead
    // of wrapping round to another port.
    const int port = static_cast<int>(std::clamp<qint64>(share->port, -1, 65536));
    co_await start(share->printerName, port, false);
}

QCoro::Task<void> WindowsBridgeController::start(QString printerName, int port, bool persist) {
    const QPointer<WindowsBridgeController> alive(this);
    std::exception_ptr failure;
    try {
        if (port < 1 || port > 65535) throw BridgeBindError(tr("puerto fuera de rango"));
        const auto bridgePort = static_cast<quint16>(port);
        co_await m_bridge->start(bridgePort, printerName);
        if (!alive) co_return;
        setState(m_state.copyWith({.servingPrinter = printerName, .port = port, .clearError = true}));
        if (persist) co_await m_store.save(printerName);
        if (!alive) co_return;
        m_logger.info(kTag, QStringLiteral("compartiendo \"%1\" en el puerto %2").arg(printerName, QString::number(port)));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !alive) co_return;
    setState(m_state.copyWith(
        {.errorMessage = tr("No se pudo abrir el puerto %1: %2").arg(port).arg(textForm(failure))}));
}

QCoro::Task<void> WindowsBridgeController::stop() {
    const QPointer<WindowsBridgeController> alive(this);
    m_bridge->stop();
    std::exception_ptr failure;
    try {
        co_await m_store.clear();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) co_return;
    if (!failure) {
        setState(m_state.copyWith({.clearServing = true, .clearError = true}));
        co_return;
    }
    // Sharing has stopped either way; the operator must know that the next
    // start may share the printer again.
    setState(m_state.copyWith(
        {.errorMessage = tr("No se pudo olvidar la impresora compartida: %1").arg(textForm(failure)),
         .clearServing = true}));
}

void WindowsBridgeController::refreshPrinters() {
    try {
        QStringList names;
        for (const std::string& name : m_spooler->listInstalledPrinters()) names.append(QString::fromStdString(name));
        setState(m_state.copyWith({.availablePrinters = std::move(names), .clearError = true}));
    } catch (...) {
        setState(m_state.copyWith({.errorMessage = tr("No se pudo listar impresoras de Windows: %1")
                                                       .arg(textForm(std::current_exception()))}));
    }
}

void WindowsBridgeController::dispose() {
    m_bridge->stop();
    m_disposed = true;
}

void WindowsBridgeController::setState(WindowsBridgeState state) {
    if (m_disposed) return;
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

}  // namespace vireo
