#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/models/printer.h"
#include "core/models/printer_health.h"
#include "core/network/printer_status_probe.h"

namespace vireo {

class JobCycleGate;
class SessionController;

struct PrinterHealthOptions {
    std::chrono::milliseconds interval = std::chrono::seconds(30);
    PrinterProbeTimeouts probe = {};
};

// Asks each active printer of the configuration how it is (paper, cover),
// every `interval`, but only while some screen that shows the answers is in
// sight: with no viewer, nothing is asked and nothing wakes up. Never in the
// way of printing: a printer being written to is skipped for the round, a
// write waits for a question in flight (at most ~2 s), one question per
// printer at a time, and the port this computer's own print bridge serves is
// never asked (the questions would reach the USB printer as text).
class PrinterHealthMonitor final : public QObject {
    Q_OBJECT

public:
    using Options = PrinterHealthOptions;

    // `bridgePorts`: the ports this computer's bridge serves (or would serve).
    PrinterHealthMonitor(SessionController& session, std::shared_ptr<JobCycleGate> gate,
                         std::function<QList<int>()> bridgePorts, Options options = {}, QObject* parent = nullptr);
    ~PrinterHealthMonitor() override;

    // A screen in sight; asks at once the printers not asked for an interval.
    void addViewer(const QObject* viewer);
    void removeViewer(const QObject* viewer);
    bool isWatching() const { return !m_viewers.isEmpty(); }

    // The last answer of this printer at its current address; nothing until
    // it first answered (or failed to).
    std::optional<PrinterHealth> health(const Printer& printer) const;

    // When that last answer came.
    std::optional<QDateTime> answeredAt(const Printer& printer) const;

    // Asks, as a viewer would, the printers not asked for an interval, and
    // ends when none is being asked any more or after `within`.
    QCoro::Task<void> askNow(const QObject* asker, std::chrono::milliseconds within);

    // Whether host:port is this computer's own bridge port.
    static bool isOwnBridge(const QString& host, qint64 port, const QList<int>& bridgePorts);

Q_SIGNALS:
    void healthChanged(qint64 printerId);
    // The last question in flight ended.
    void questionsSettled();

private:
    struct Known {
        PrinterEndpoint endpoint;
        PrinterHealth health = PrinterHealth::ready;
        QDateTime at;
    };

    void probeRound(bool onlyDue);
    QCoro::Task<void> probeOne(Printer printer);

    SessionController& m_session;
    std::shared_ptr<JobCycleGate> m_gate;
    std::function<QList<int>()> m_bridgePorts;
    Options m_options;
    PrinterStatusProbe m_probe;
    QTimer m_timer;
    QSet<const QObject*> m_viewers;
    QSet<qint64> m_inFlight;
    QHash<qint64, Known> m_known;
    QHash<qint64, QElapsedTimer> m_lastAsked;
};

}  // namespace vireo
