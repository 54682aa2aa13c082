#include "app/printer_health_monitor.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>

#include "app/session_controller.h"
#include "core/services/job_runner.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"
#include "core/utils/waits.h"

namespace vireo {
namespace {

// Asks a printer whose line the caller took, releasing the line once
// answered. The question is given a copy of the probe and the lines (which
// outlive the monitor if it goes first).
QCoro::Task<PrinterHealth> askOnHeldLine(PrinterStatusProbe probe, std::shared_ptr<JobCycleGate> gate,
                                         PrinterEndpoint endpoint) {
    const PrinterLineHold line(gate->printerLines(), endpoint);
    QCoro::Task<PrinterHealth> asking = probe.probe(endpoint.host, endpoint.port);
    co_return co_await std::move(asking);
}

}  // namespace

PrinterHealthMonitor::PrinterHealthMonitor(SessionController& session, std::shared_ptr<JobCycleGate> gate,
                                           std::function<QList<int>()> bridgePorts, Options options, QObject* parent)
    : QObject(parent),
      m_session(session),
      m_gate(std::move(gate)),
      m_bridgePorts(std::move(bridgePorts)),
      m_options(options),
      m_probe(options.probe) {
    m_timer.setInterval(m_options.interval);
    m_timer.setTimerType(Qt::CoarseTimer);
    // Timer rounds ignore the time of the last question: a coarse timer may fire up to 5% early,
    // say at 28.5 s of 30, and a due check would then skip the printer for a whole further
    // interval.
    connect(&m_timer, &QTimer::timeout, this, [this] { probeRound(false); });
    // A printer just added (or moved to a new address) is asked at once.
    connect(&m_session, &SessionController::stateChanged, this, [this] { probeRound(true); });
}

// A wait in askNow() ends with the monitor (its sender).
PrinterHealthMonitor::~PrinterHealthMonitor() = default;

void PrinterHealthMonitor::addViewer(const QObject* viewer) {
    if (viewer == nullptr || m_viewers.contains(viewer)) return;
    m_viewers.insert(viewer);
    // start() on a running timer restarts it, so without this test viewers that keep arriving
    // would put off the next round.
    if (!m_timer.isActive()) m_timer.start();
    probeRound(true);
}

void PrinterHealthMonitor::removeViewer(const QObject* viewer) {
    m_viewers.remove(viewer);
    // A question in flight ends by itself within its allowance.
    if (m_viewers.isEmpty()) m_timer.stop();
}

std::optional<PrinterHealth> PrinterHealthMonitor::health(const Printer& printer) const {
    const auto known = m_known.constFind(printer.id);
    // An answer holds for the endpoint it came from: a printer moved from port 9100 to 9101 has no
    // health until asked again, which also makes it due in probeRound.
    if (known == m_known.cend() || known->endpoint != printer.endpoint()) return std::nullopt;
    return known->health;
}

std::optional<QDateTime> PrinterHealthMonitor::answeredAt(const Printer& printer) const {
    if (!health(printer)) return std::nullopt;
    return m_known.value(printer.id).at;
}

QCoro::Task<void> PrinterHealthMonitor::askNow(const QObject* asker, std::chrono::milliseconds within) {
    const bool wasViewing = m_viewers.contains(asker);
    addViewer(asker);
    // The wait watches this monitor (its sender) and ends with it; then
    // nothing follows.
    return finishFor(this,
                     waitUntil(this, &PrinterHealthMonitor::questionsSettled, [this] { return m_inFlight.isEmpty(); },
                               QDeadlineTimer(within)),
                     [this, asker, wasViewing] {
                         if (!wasViewing) removeViewer(asker);
                     });
}

bool PrinterHealthMonitor::isOwnBridge(const QString& host, qint64 port, const QList<int>& bridgePorts) {
    if (!bridgePorts.contains(static_cast<int>(port))) return false;
    const QString name = host.trimmed();
    QHostAddress address;
    if (!address.setAddress(name)) {
        const QString lower = name.toLower();
        const QString local = QHostInfo::localHostName().toLower();
        // The dot keeps similar names apart: on a machine called "caja1", "caja1.local" matches
        // and "caja10" does not.
        return lower == QLatin1String("localhost") || lower.endsWith(QLatin1String(".localhost")) ||
               (!local.isEmpty() && (lower == local || lower.startsWith(local + QLatin1Char('.'))));
    }
    if (address.isLoopback() || address == QHostAddress(QHostAddress::AnyIPv4) ||
        address == QHostAddress(QHostAddress::AnyIPv6)) {
        return true;
    }
    for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
        if (own.isEqual(address, QHostAddress::TolerantConversion)) return true;
    }
    return false;
}

void PrinterHealthMonitor::probeRound(bool onlyDue) {
    if (m_viewers.isEmpty()) return;
    const auto& config = m_session.state().config;
    if (!config) return;
    const QList<int> bridgePorts = m_bridgePorts ? m_bridgePorts() : QList<int>{};
    QSet<qint64> configured;
    for (const Printer& printer : config->printers) {
        // Noted before the skips below, so an inactive printer keeps its last answer.
        configured.insert(printer.id);
        if (!printer.active || m_inFlight.contains(printer.id)) continue;
        if (isOwnBridge(printer.host, printer.port, bridgePorts)) continue;
        // Due: never asked, asked an interval ago, or last asked at another address.
        const auto asked = m_lastAsked.constFind(printer.id);
        const bool due = asked == m_lastAsked.cend() || !health(printer) ||
                         asked->elapsed() >= m_options.interval.count();
        if (onlyDue && !due) continue;
        spawn(probeOne(printer), QStringLiteral("PrinterHealthMonitor.probe"));
    }
    // Printers gone from the configuration are forgotten.
    for (auto it = m_known.begin(); it != m_known.end();) {
        it = configured.contains(it.key()) ? std::next(it) : m_known.erase(it);
    }
}

QCoro::Task<void> PrinterHealthMonitor::probeOne(Printer printer) {
    const PrinterEndpoint endpoint = printer.endpoint();
    // A job is being written to it: asked again next round.
    if (!m_gate->printerLines().tryTake(endpoint)) return nothingToWaitFor();
    m_inFlight.insert(printer.id);
    m_lastAsked[printer.id].start();
    return finishFor(this, askOnHeldLine(m_probe, m_gate, endpoint), [this, printer, endpoint](PrinterHealth answer) {
        m_inFlight.remove(printer.id);
        const std::optional<PrinterHealth> before = health(printer);
        m_known.insert(printer.id, Known{endpoint, answer, QDateTime::currentDateTime()});
        if (m_inFlight.isEmpty()) Q_EMIT questionsSettled();
        if (before != answer) Q_EMIT healthChanged(printer.id);
    });
}

}  // namespace vireo
