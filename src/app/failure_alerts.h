#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "core/models/job_activity.h"

namespace vireo {

class ActivityFeed;

// What the operator should hear about tickets that did not print, which
// otherwise only the POS and the log would know: the printers whose latest
// ticket failed or may not have printed, and a desktop notification for each
// such ticket, at most one per printer a minute so that a burst of tickets
// to a printer that is off does not bury the screen.
class FailureAlerts final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    static constexpr std::chrono::seconds kNotifyEvery{60};

    // One printer whose latest ticket did not end "sent".
    struct Problem {
        qint64 printerId = 0;
        QString printerName;
        JobResultStatus status = JobResultStatus::failed;
        std::optional<QString> errorCode = std::nullopt;
        bool operator==(const Problem&) const = default;
    };

    // Follows the results of `feed`; `clock` tells the time for the
    // once-a-minute rule (none: the steady clock).
    explicit FailureAlerts(ActivityFeed& feed, Clock clock = {}, QObject* parent = nullptr);
    ~FailureAlerts() override;

    // Oldest first, one per printer; empty once the operator has looked.
    const QList<Problem>& problems() const { return m_problems; }
    // "Cocina: no responde" for the newest problem; empty when there is none.
    QString lastProblemText() const;
    // The operator opened the window: what is standing has been seen.
    void acknowledge();

    // The reason in a few words ("no responde"), and as a sentence for a
    // notification, in the interface language.
    static QString shortReason(JobResultStatus status, const std::optional<QString>& errorCode);
    static QString longReason(JobResultStatus status, const std::optional<QString>& errorCode);

Q_SIGNALS:
    // problems() changed.
    void changed();
    // A notification is to be shown now.
    void notificationDue(const QString& title, const QString& message);

private:
    void onResult(const JobActivityUpdate& update, const JobActivityEntry& entry);

    Clock m_clock;
    QList<Problem> m_problems;
    QHash<qint64, std::chrono::steady_clock::time_point> m_lastNotified;
};

}  // namespace vireo
