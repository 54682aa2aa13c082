/*
 * Turns each job result from the activity feed into two things: a list of printers with a standing
 * problem, and a notification limited by time. The texts come from the error code when it is a
 * known one and from the result status otherwise. The list and the notification times are separate
 * state: clearing a problem, by a printed ticket or by the operator, does not restart the minute
 * for that printer.
 */
#include "app/failure_alerts.h"

#include <algorithm>

#include "app/activity_feed.h"

namespace vireo {
namespace {

// The codes the job runner reports to the server for a ticket that did not
// print, grouped by what the operator can do about them.
enum class Reason { notReachable, stoppedMidway, storage, badSettings, unknown };

// A missing code and one not listed here both give `unknown`, which makes the callers fall back on
// the status. A new code needs an entry here to get a text of its own.
Reason reasonOf(const std::optional<QString>& code) {
    if (!code) return Reason::unknown;
    if (*code == QStringLiteral("PRINTER_NOT_REACHABLE")) return Reason::notReachable;
    if (*code == QStringLiteral("PRINT_TIMEOUT") ||
        *code == QStringLiteral("PRINTER_WRITE_FAILED")) {
        return Reason::stoppedMidway;
    }
    if (*code == QStringLiteral("AGENT_STORAGE_FAILED")) return Reason::storage;
    if (*code == QStringLiteral("INVALID_COPIES") ||
        *code == QStringLiteral("INVALID_PRINTER_PORT")) {
        return Reason::badSettings;
    }
    return Reason::unknown;
}

}  // namespace

FailureAlerts::FailureAlerts(ActivityFeed& feed, Clock clock, QObject* parent)
    : QObject(parent), m_clock(std::move(clock)) {
    // Calling an empty std::function throws, so the default has to be in place before the first
    // result arrives.
    if (!m_clock) m_clock = [] { return std::chrono::steady_clock::now(); };
    connect(&feed, &ActivityFeed::resultAdded, this, &FailureAlerts::onResult);
}

FailureAlerts::~FailureAlerts() = default;

// A known code wins over the status: an uncertain result with PRINT_TIMEOUT reads "se cortó al
// imprimir", while an uncertain one with no code reads "puede que no haya impreso".
QString FailureAlerts::shortReason(JobResultStatus status,
                                   const std::optional<QString>& errorCode) {
    switch (reasonOf(errorCode)) {
        case Reason::notReachable:
            return tr("no responde");
        case Reason::stoppedMidway:
            return tr("se cortó al imprimir");
        case Reason::storage:
            return tr("no se pudo guardar el trabajo");
        case Reason::badSettings:
            return tr("datos de impresión no válidos");
        case Reason::unknown:
            break;
    }
    return status == JobResultStatus::uncertain ? tr("puede que no haya impreso")
                                                : tr("no imprimió");
}

QString FailureAlerts::longReason(JobResultStatus status, const std::optional<QString>& errorCode) {
    switch (reasonOf(errorCode)) {
        case Reason::notReachable:
            return tr(
                "La impresora no responde: comprueba que esté encendida y conectada. El ticket no "
                "se imprimió.");
        case Reason::stoppedMidway:
            return tr(
                "La impresora dejó de recibir el ticket a medias: comprueba si salió entero.");
        case Reason::storage:
            return tr(
                "Este equipo no pudo guardar el trabajo en el disco, así que no lo envió a la "
                "impresora.");
        case Reason::badSettings:
            return tr(
                "El trabajo o la impresora tienen datos no válidos (copias o puerto). El ticket no "
                "se imprimió.");
        case Reason::unknown:
            break;
    }
    return status == JobResultStatus::uncertain
               ? tr("No se sabe si el ticket se imprimió: compruébalo en la impresora.")
               : tr("El ticket no se imprimió.");
}

QString FailureAlerts::lastProblemText() const {
    if (m_problems.isEmpty()) return {};
    const Problem& last = m_problems.constLast();
    // Both values go in with a single arg() call, so a "%2" inside a printer name is left as it
    // is; chained calls would replace it.
    return tr("%1: %2").arg(last.printerName, shortReason(last.status, last.errorCode));
}

void FailureAlerts::acknowledge() {
    if (m_problems.isEmpty()) return;
    m_problems.clear();
    Q_EMIT changed();
}

void FailureAlerts::onResult(const JobActivityUpdate& update, const JobActivityEntry& entry) {
    const qint64 printerId = update.job.printerId;
    const auto standing =
        std::find_if(m_problems.begin(), m_problems.end(),
                     [&](const Problem& problem) { return problem.printerId == printerId; });
    if (update.result == JobResultStatus::sent) {
        // The printer works again: what was standing against it is over.
        if (standing == m_problems.end()) return;
        m_problems.erase(standing);
        Q_EMIT changed();
        return;
    }
    // Erasing and appending moves the printer to the end, which keeps the list oldest first and
    // one entry per printer: with A and B standing, a new failure of A gives B, A. The iterator is
    // invalid from here on.
    if (standing != m_problems.end()) m_problems.erase(standing);
    m_problems.append(Problem{printerId, entry.printerName, update.result, update.errorCode});
    Q_EMIT changed();

    // The list has already changed and been announced by now; the limit below holds back only the
    // notification.
    const auto now = m_clock();
    const auto last = m_lastNotified.constFind(printerId);
    // The time is stored only when a notification goes out, so constant failures do not push the
    // next one away: failing every 20 s from 0, a printer notifies at 0, 60 and 120 s. At exactly
    // 60 s it is due again.
    if (last != m_lastNotified.constEnd() && now - *last < kNotifyEvery) return;
    m_lastNotified.insert(printerId, now);
    const QString title = update.result == JobResultStatus::uncertain
                              ? tr("Puede que no se haya impreso en %1").arg(entry.printerName)
                              : tr("No se pudo imprimir en %1").arg(entry.printerName);
    Q_EMIT notificationDue(title, longReason(update.result, update.errorCode));
}

}  // namespace vireo
