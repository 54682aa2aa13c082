#include "app/activity_feed.h"

#include <QCoroTimer>
#include <QPointer>

#include "core/storage/activity_log_store.h"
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

// The assignments, as plain functions: coroutine bodies only call these
// (GCC 12 mishandles some aggregate temporaries built inside coroutines).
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
    spawn(handle(update), QStringLiteral("ActivityFeed.activity"));
}

QCoro::Task<void> ActivityFeed::handle(JobActivityUpdate update) {
    const QPointer<ActivityFeed> alive(this);
    if (update.phase == JobPhase::printing) {
        m_printingSince.start();
        setPrinting(update.job.id);
        co_return;
    }
    JobActivityEntry entry;
    entry.jobId = update.job.id;
    entry.printerName = printerNameFor(update.job.printerId);
    entry.action = update.job.action;
    entry.copies = update.job.copies;
    entry.status = update.result;
    entry.occurredAt = DateTime::nowLocal();
    if (m_store != nullptr) co_await m_store->append(entry);
    if (!alive) co_return;
    QList<JobActivityEntry> rows = m_state.rows;
    rows.prepend(entry);
    setRows(std::move(rows));
    Q_EMIT resultAdded(update, entry);
    if (!alive) co_return;

    if (m_state.printingJobId != update.job.id) co_return;
    // Shown as printing for at least the hold, even when the result came fast.
    const auto hold = m_printingHold.count();
    if (m_printingSince.isValid() && m_printingSince.elapsed() < hold) {
        co_await QCoro::sleepFor(std::chrono::milliseconds(hold - m_printingSince.elapsed()));
        if (!alive) co_return;
    }
    // Events do not wait for each other: a newer job that started printing
    // during the hold keeps its mark.
    if (m_state.printingJobId == update.job.id) clearPrinting();
}

QCoro::Task<void> ActivityFeed::loadPersistedActivity() {
    if (m_store == nullptr) co_return;
    const QPointer<ActivityFeed> alive(this);
    QList<JobActivityEntry> rows = co_await m_store->readAll();
    if (!alive) co_return;
    setRows(std::move(rows));
}

}  // namespace vireo
