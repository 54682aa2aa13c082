#include "app/activity_feed.h"

#include <QPointer>
#include <QTimer>

#include "core/storage/activity_log_store.h"
#include "core/utils/finish_for.h"
#include "core/utils/unhandled.h"

namespace vireo {

ActivityFeed::ActivityFeed(ActivityLogStore* store, PrinterNames printerNames, std::chrono::milliseconds printingHold,
                           QObject* parent)
    : QObject(parent), m_store(store), m_printerNames(std::move(printerNames)), m_printingHold(printingHold) {}

ActivityFeed::~ActivityFeed() = default;

void ActivityFeed::setState(ActivityFeedState state) {
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

// The assignments, as plain functions (GCC 12 mishandles some aggregate
// temporaries built inside coroutines).
void ActivityFeed::setPrinting(const QString& jobId) {
    ActivityFeedState next = m_state;
    next.printingJobId = jobId;
    setState(std::move(next));
}

void ActivityFeed::clearPrinting() {
    ActivityFeedState next = m_state;
    next.printingJobId.reset();
    setState(std::move(next));
}

void ActivityFeed::setRows(QList<JobActivityEntry> rows) {
    ActivityFeedState next = m_state;
    next.rows = std::move(rows);
    setState(std::move(next));
}

void ActivityFeed::loadPersistedOnce() {
    if (m_persistedLoaded) return;
    m_persistedLoaded = true;
    spawn(loadPersistedActivity(), QStringLiteral("ActivityFeed.loadPersistedActivity"));
}

void ActivityFeed::clear() {
    m_persistedLoaded = false;
    m_printingSince.invalidate();
    setState(ActivityFeedState{});
}

QString ActivityFeed::printerNameFor(qint64 printerId) const {
    const std::optional<QString> known = m_printerNames ? m_printerNames(printerId) : std::nullopt;
    // The same text in every interface language: it is stored as it is.
    return known.value_or(QStringLiteral("Impresora #") + QString::number(printerId));
}

void ActivityFeed::onActivityUpdate(const JobActivityUpdate& update) {
    if (update.phase == JobPhase::printing) {
        m_printingSince.start();
        setPrinting(update.job.id);
        return;
    }
    JobActivityEntry entry;
    entry.jobId = update.job.id;
    entry.printerName = printerNameFor(update.job.printerId);
    entry.action = update.job.action;
    entry.copies = update.job.copies;
    entry.status = update.result;
    entry.occurredAt = DateTime::nowLocal();
    if (m_store == nullptr) {
        showResult(update, entry);
        return;
    }
    // The store is given the row; the row is shown once stored, and only
    // while this feed exists.
    spawn(finishFor(this, m_store->append(entry), [this, update, entry] { showResult(update, entry); }),
          QStringLiteral("ActivityFeed.activity"));
}

void ActivityFeed::showResult(const JobActivityUpdate& update, const JobActivityEntry& entry) {
    QList<JobActivityEntry> rows = m_state.rows;
    rows.prepend(entry);
    setRows(std::move(rows));
    // Not a wait: a receiver of the announcement may end the feed.
    const QPointer<ActivityFeed> alive(this);
    Q_EMIT resultAdded(update, entry);
    if (!alive || m_state.printingJobId != update.job.id) return;
    // Shown as printing for at least the hold, even when the result came
    // fast. Events do not wait for each other: a newer job that started
    // printing during the hold keeps its mark.
    const QString jobId = update.job.id;
    const qint64 hold = m_printingHold.count();
    if (m_printingSince.isValid() && m_printingSince.elapsed() < hold) {
        QTimer::singleShot(std::chrono::milliseconds(hold - m_printingSince.elapsed()), this, [this, jobId] {
            if (m_state.printingJobId == jobId) clearPrinting();
        });
        return;
    }
    clearPrinting();
}

QCoro::Task<void> ActivityFeed::loadPersistedActivity() {
    if (m_store == nullptr) return nothingToWaitFor();
    return finishFor(this, m_store->readAll(), [this](QList<JobActivityEntry> rows) { setRows(std::move(rows)); });
}

}  // namespace vireo
