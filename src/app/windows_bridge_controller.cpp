#include "app/windows_bridge_controller.h"

#include <QTimer>

#include <algorithm>
#include <exception>
#include <utility>

#include "core/platform/raw_spooler.h"
#include "core/services/app_logger.h"
#include "core/services/firewall_check.h"
#include "core/services/spooler_state_watch.h"
#include "core/services/windows_print_bridge.h"
#include "core/storage/windows_bridge_store.h"
#include "core/utils/finish_for.h"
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

// The log's words for a state (the log is not translated).
const char* printerHealthLogName(PrinterHealth health) {
    switch (health) {
        case PrinterHealth::ready: return "lista";
        case PrinterHealth::paused: return "en pausa";
        case PrinterHealth::paperOut: return "sin papel";
        case PrinterHealth::paperNearEnd: return "poco papel";
        case PrinterHealth::coverOpen: return "tapa abierta";
        case PrinterHealth::error: return "en error";
        case PrinterHealth::noAnswer: return "sin conexión";
        case PrinterHealth::notSupported: return "sin estado";
    }
    return "desconocido";
}

// The share stored for the next start; none when there is none or it cannot
// be read (the bridge then stays idle).
QCoro::Task<std::optional<WindowsBridgeStore::Share>> storedShare(WindowsBridgeStore& store) {
    try {
        co_return co_await store.read();
    } catch (...) {
        co_return std::nullopt;
    }
}

// How a piece of work ended: failures are shown in the state, never raised.
struct Ended {
    std::exception_ptr failure;  // none: it succeeded
};

QCoro::Task<Ended> failureFrom(QCoro::Task<void> work) {
    Ended ended;
    try {
        co_await std::move(work);
    } catch (...) {
        ended.failure = std::current_exception();
    }
    co_return ended;
}

}  // namespace

WindowsBridgeController::WindowsBridgeController(std::shared_ptr<RawSpooler> spooler, WindowsBridgeStore& store,
                                                 AppLogger& logger, QObject* parent,
                                                 std::chrono::milliseconds restoreRetry, int restoreAttempts,
                                                 BridgeSources sources, std::chrono::milliseconds stateInterval,
                                                 FirewallCheck* firewall)
    : QObject(parent),
      m_store(store),
      m_logger(logger),
      m_bridge(new WindowsPrintBridge(spooler, &logger, WindowsPrintBridge::kIdleTimeout, this, {},
                                      std::move(sources))),
      m_watch(new SpoolerStateWatch(spooler, stateInterval, this)),
      m_firewall(firewall != nullptr ? firewall : firewallIsAskable() ? new FirewallCheck() : nullptr),
      m_spooler(std::move(spooler)),
      m_restoreRetry(restoreRetry),
      m_restoreAttempts(restoreAttempts),
      m_answers(this) {
    // A document that did not print is shown on the card, not only logged.
    connect(m_bridge, &WindowsPrintBridge::documentRefused, this, [this](const QString& printerName) {
        showError(tr("Windows rechazó el último documento para \"%1\": no se imprimió. Comprueba que la "
                     "impresora sigue instalada con ese nombre.")
                      .arg(printerName));
    });
    connect(m_watch, &SpoolerStateWatch::answered, this, &WindowsBridgeController::showPrinterState);
    if (m_firewall != nullptr) {
        m_firewall->setParent(this);
        connect(m_firewall, &FirewallCheck::checked, this, &WindowsBridgeController::showFirewall);
        connect(m_firewall, &FirewallCheck::allowEnded, this, &WindowsBridgeController::showFirewallAllowed);
    }
    refreshPrinters();
    spawn(restoreSharedPrinter(), QStringLiteral("WindowsBridgeController.restore"));
}

WindowsBridgeController::~WindowsBridgeController() { m_bridge->stop(); }

QCoro::Task<void> WindowsBridgeController::restoreSharedPrinter() {
    return finishFor(this, storedShare(m_store), [this](const std::optional<WindowsBridgeStore::Share>& share) {
        if (!share) return;
        // Looked for in a listing made after the share was read.
        m_restore = PendingRestore{*share, 1};
        refreshPrinters();
    });
}

void WindowsBridgeController::restoreWhenListed(const WindowsBridgeStore::Share& share, int attempt) {
    if (!m_state.availablePrinters.contains(share.printerName)) {
        if (attempt >= m_restoreAttempts) {
            // Kept: the printer may be installed again before the next start.
            m_logger.warn(kTag,
                          QStringLiteral("no se restauró el share de \"%1\": ya no está entre las impresoras instaladas")
                              .arg(share.printerName));
            showError(tr("No se volvió a compartir \"%1\": ya no está entre las impresoras instaladas. "
                         "Elige la impresora y compártela de nuevo.")
                          .arg(share.printerName));
            return;
        }
        // Looked for again after a pause, by a timer of this controller's:
        // it ends with the controller.
        QTimer::singleShot(m_restoreRetry, this, [this, share, attempt] {
            if (m_disposed || m_state.servingPrinter) return;
            m_restore = PendingRestore{share, attempt + 1};
            refreshPrinters();
        });
        return;
    }
    // A port out of range stays out of range (and is refused by start) instead
    // of wrapping round to another port.
    const int port = static_cast<int>(std::clamp<qint64>(share.port, -1, 65536));
    spawn(start(share.printerName, port, false), QStringLiteral("WindowsBridgeController.restore"));
}

QString WindowsBridgeController::rawSupportNote(RawSupport support) {
    switch (support) {
        case RawSupport::refuses:
            return tr("el controlador de esta impresora no acepta datos directos (RAW): los tickets saldrían en "
                      "blanco o con caracteres sin sentido. Instala el controlador del fabricante de la impresora "
                      "o el controlador «Generic / Text Only» de Windows y vuelve a elegirla.");
        case RawSupport::filters:
            return tr("esta cola de CUPS tiene un controlador propio; el agente le envía los tickets como datos "
                      "directos (RAW), sin pasar por él, así que se imprimen igual.");
        case RawSupport::accepts:
        case RawSupport::unknown: break;
    }
    return {};
}

QCoro::Task<void> WindowsBridgeController::start(QString printerName, int port, bool persist) {
    if (port < 1 || port > 65535) {
        // Refused before anything changed: a printer being shared goes on.
        showError(tr("No se pudo abrir el puerto %1: %2").arg(port).arg(tr("puerto fuera de rango")));
        return nothingToWaitFor();
    }
    if (m_state.rawSupportOf(printerName) == RawSupport::refuses) {
        // Every ticket would come out blank or as garbage: better no share
        // than one that seems to work. A stored share stays stored, for the
        // day the driver is changed.
        m_logger.warn(kTag, QStringLiteral("no se comparte \"%1\": su controlador no acepta datos RAW").arg(printerName));
        showError(tr("No se puede compartir \"%1\": %2").arg(printerName, rawSupportNote(RawSupport::refuses)));
        return nothingToWaitFor();
    }
    // The bridge is this controller's child: it goes with it, and its start
    // binds the port without waiting.
    return finishFor(this, failureFrom(m_bridge->start(static_cast<quint16>(port), printerName)),
                     [this, printerName, port, persist](const Ended& bind) {
                         return bound(printerName, port, persist, bind.failure);
                     });
}

QCoro::Task<void> WindowsBridgeController::bound(const QString& printerName, int port, bool persist,
                                                 const std::exception_ptr& bindFailure) {
    if (bindFailure) {
        // A start ends the share before it binds: nothing listens now.
        m_watch->stop();
        change([&](WindowsBridgeState& next) {
            next.servingPrinter.reset();
            next.port.reset();
            next.printerState.reset();
            next.errorMessage = tr("No se pudo abrir el puerto %1: %2").arg(port).arg(textForm(bindFailure));
        });
        return nothingToWaitFor();
    }
    const bool samePrinter = m_state.servingPrinter == printerName;
    change([&printerName, port, samePrinter](WindowsBridgeState& next) {
        next.servingPrinter = printerName;
        next.port = port;
        if (!samePrinter) next.printerState.reset();
    });
    m_watch->start(printerName);
    m_logger.info(kTag, QStringLiteral("compartiendo \"%1\" en el puerto %2").arg(printerName, QString::number(port)));
    if (!persist) return nothingToWaitFor();
    return finishFor(this, failureFrom(m_store.save(printerName)),
                     [this, printerName](const Ended& save) {
                         const std::exception_ptr& saveFailure = save.failure;
                         if (!saveFailure) return;
                         // The port is open and serving; only the next start will not know.
                         m_logger.warn(kTag, QStringLiteral("no se pudo guardar el share de \"%1\": %2")
                                                 .arg(printerName, textForm(saveFailure)));
                         showError(tr("Compartiendo, pero no se pudo recordar para el próximo arranque: %1")
                                       .arg(textForm(saveFailure)));
                     });
}

QCoro::Task<void> WindowsBridgeController::stop() {
    m_bridge->stop();
    m_watch->stop();
    return finishFor(this, failureFrom(m_store.clear()), [this](const Ended& cleared) {
        const std::exception_ptr& failure = cleared.failure;
        if (!failure) {
            change([](WindowsBridgeState& next) {
                next.servingPrinter.reset();
                next.port.reset();
                next.printerState.reset();
            });
            return;
        }
        // Sharing has stopped either way; the operator must know that the next
        // start may share the printer again.
        change([&failure](WindowsBridgeState& next) {
            next.servingPrinter.reset();
            next.port.reset();
            next.printerState.reset();
            next.errorMessage = tr("No se pudo olvidar la impresora compartida: %1").arg(textForm(failure));
        });
    });
}

void WindowsBridgeController::change(const std::function<void(WindowsBridgeState&)>& edit) {
    WindowsBridgeState next = m_state;
    // An error is never carried over: every change drops the one shown
    // unless it says a new one.
    next.errorMessage.reset();
    edit(next);
    setState(std::move(next));
}

void WindowsBridgeController::showError(const QString& message) {
    change([&message](WindowsBridgeState& next) { next.errorMessage = message; });
}

void WindowsBridgeController::refreshPrinters() {
    if (m_disposed) return;
    // One listing at a time: a spooler that hangs is not asked again and
    // again; one asked for meanwhile follows the answer.
    if (m_listing) {
        m_listAgain = true;
        return;
    }
    m_listing = true;
    struct Listing {
        std::vector<InstalledPrinter> printers;
        std::exception_ptr failure;
    };
    m_answers.ask(
        [spooler = m_spooler]() -> Listing {
            try {
                return {spooler->listInstalledPrinters(), nullptr};
            } catch (...) {
                return {{}, std::current_exception()};
            }
        },
        [this](const Listing& listing) {
            m_listing = false;
            if (std::exchange(m_listAgain, false)) {
                refreshPrinters();
                return;
            }
            showPrinters(listing.printers, listing.failure);
        });
}

void WindowsBridgeController::showPrinters(const std::vector<InstalledPrinter>& printers,
                                           const std::exception_ptr& failure) {
    if (failure) {
        // The last list stays: the printers are most likely still there.
        const QString message = tr("No se pudo listar impresoras de Windows: %1").arg(textForm(failure));
        change([&message](WindowsBridgeState& next) {
            next.errorMessage = message;
            next.printersListed = true;
        });
    } else {
        QStringList names;
        QHash<QString, RawSupport> support;
        for (const InstalledPrinter& printer : printers) {
            const QString name = QString::fromStdString(printer.name);
            names.append(name);
            support.insert(name, printer.raw);
        }
        change([&names, &support](WindowsBridgeState& next) {
            next.availablePrinters = std::move(names);
            next.rawSupport = std::move(support);
            next.printersListed = true;
        });
    }
    // A stored share waits for a listing; one the operator shared meanwhile stays.
    if (const std::optional<PendingRestore> restore = std::exchange(m_restore, std::nullopt)) {
        if (!m_state.servingPrinter) restoreWhenListed(restore->share, restore->attempt);
    }
}

void WindowsBridgeController::showPrinterState(const QString& printerName,
                                               const std::optional<SpoolerPrinterState>& state) {
    if (m_state.servingPrinter != printerName || m_state.printerState == state) return;
    const PrinterHealth before = m_state.printerState ? m_state.printerState->health : PrinterHealth::ready;
    if (state && state->health != before) {
        m_logger.info(kTag, QStringLiteral("\"%1\" según el sistema: %2 (%3 trabajos en error)")
                                .arg(printerName, QString::fromUtf8(printerHealthLogName(state->health)))
                                .arg(state->jobsInError));
    }
    // Not through change(): a state answered every few seconds must not
    // clear an error the operator has not read yet.
    WindowsBridgeState next = m_state;
    next.printerState = state;
    setState(std::move(next));
}

void WindowsBridgeController::checkFirewall() {
    if (m_firewall != nullptr && m_state.port) m_firewall->check(*m_state.port);
}

void WindowsBridgeController::allowInFirewall() {
    if (m_firewall == nullptr || !m_state.port || m_firewall->isAllowing()) return;
    m_logger.info(kTag, QStringLiteral("se pide a Windows permiso para abrir el puerto %1 en el firewall")
                            .arg(*m_state.port));
    WindowsBridgeState next = m_state;
    next.firewallAllowing = true;
    next.firewallAllowEnded.reset();
    setState(std::move(next));
    m_firewall->allow(*m_state.port);
}

void WindowsBridgeController::showFirewall(int port, FirewallReach reach) {
    if (m_state.port != port) return;
    // The answer after a run that allowed the port ends the wait: until then
    // the card would say the rule did not help.
    const bool settles = std::exchange(m_firewallSettling, false);
    if (!settles && m_state.firewall == reach) return;
    if (m_state.firewall != reach) {
        if (reach != FirewallReach::reachable && reach != FirewallReach::unknown) {
            m_logger.warn(kTag,
                          QStringLiteral("el firewall de Windows no deja que otros equipos lleguen al puerto %1 (%2)")
                              .arg(port)
                              .arg(QString::fromLatin1(firewallReachName(reach))));
        } else if (reach == FirewallReach::unknown) {
            m_logger.info(kTag, QStringLiteral("no se pudo saber si el firewall deja llegar otros equipos al puerto %1 "
                                               "(no se pudo leer, o no hay red)")
                                    .arg(port));
        } else if (m_state.firewall && *m_state.firewall != FirewallReach::unknown) {
            m_logger.info(kTag, QStringLiteral("firewall de Windows: el puerto %1 ya es accesible (%2)")
                                    .arg(port)
                                    .arg(QString::fromLatin1(firewallReachName(reach))));
        }
    }
    // Not through change(): as the printer's state, an answer must not clear
    // an error the operator has not read yet.
    WindowsBridgeState next = m_state;
    next.firewall = reach;
    if (settles) next.firewallAllowing = false;
    setState(std::move(next));
}

void WindowsBridgeController::showFirewallAllowed(int port, FirewallAllowOutcome outcome) {
    const QString said = outcome == FirewallAllowOutcome::allowed    ? QStringLiteral("regla añadida")
                         : outcome == FirewallAllowOutcome::declined ? QStringLiteral("Windows no dio permiso")
                                                                     : QStringLiteral("no se pudo añadir la regla");
    m_logger.info(kTag, QStringLiteral("firewall de Windows, puerto %1: %2").arg(port).arg(said));
    const bool current = m_state.port == port;
    WindowsBridgeState next = m_state;
    next.firewallAllowEnded = current ? std::optional(outcome) : std::nullopt;
    // What the rules say now decides what the card shows, whatever the run
    // said; after a run that allowed it, the wait lasts until they are read.
    m_firewallSettling = current && outcome == FirewallAllowOutcome::allowed;
    next.firewallAllowing = m_firewallSettling;
    setState(std::move(next));
    checkFirewall();
}

void WindowsBridgeController::dispose() {
    m_bridge->stop();
    m_watch->stop();
    m_disposed = true;
}

void WindowsBridgeController::setState(WindowsBridgeState state) {
    if (m_disposed) return;
    // What the firewall said belongs to the port it was asked about.
    const bool portChanged = state.port != m_state.port;
    if (portChanged) {
        state.firewall.reset();
        state.firewallAllowEnded.reset();
        m_firewallSettling = false;
    }
    m_state = std::move(state);
    Q_EMIT stateChanged();
    if (portChanged) checkFirewall();
}

}  // namespace vireo
