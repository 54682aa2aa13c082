/*
 * Queues log lines in memory and appends them to the day's file from the event loop, so info and
 * warn return before any disk work. The first line queued schedules a drain, and later ones join
 * it until it runs. An error drains the queue at once instead of waiting for the timer, then
 * awaits the reporter if one is set. Sequence numbers link the two paths: enqueue hands one out
 * and drain records the last one it has dealt with.
 */
#include "core/services/app_logger.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include "core/platform/durable_file.h"
#include "core/services/error_reporter.h"
#include "core/utils/date_time.h"
#include "core/utils/file_io.h"
#include "core/utils/paths.h"

namespace vireo {
namespace {

// Must match the key ErrorReporter::captureException looks up; otherwise equal errors from
// different tags would count as repeats of one another.
const QString kTagHint = QStringLiteral("tag");

}  // namespace

AppLogger::AppLogger(QString logsDirectory, Clock clock, QObject* parent)
    : QObject(parent), m_directory(std::move(logsDirectory)), m_clock(std::move(clock)) {}

AppLogger::~AppLogger() = default;

AppLogger& AppLogger::instance() {
    static AppLogger* shared = new AppLogger();  // lives as long as the process
    return *shared;
}

// Zero padding keeps names in date order: 5 March 2024 gives agent-2024-03-05.log.
QString AppLogger::fileNameFor(const QDate& day) {
    return QStringLiteral("agent-%1-%2-%3.log")
        .arg(day.year())
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.day(), 2, 10, QLatin1Char('0'));
}

QString AppLogger::escapeControls(const QString& text) {
    // Texts from outside (server messages, job ids) must not forge or split
    // entries: one entry is one line.
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\n') {
            escaped += QStringLiteral("\\n");
        } else if (u == u'\r') {
            escaped += QStringLiteral("\\r");
        } else if (u == u'\t') {
            // The remaining control characters, plus the Unicode line and paragraph separators,
            // become hexadecimal: an escape character (0x1b) is written as \x{1b}.
            escaped += QStringLiteral("\\t");
        } else if (u < 0x20 || u == 0x7f || u == 0x2028 || u == 0x2029 || (u >= 0x80 && u < 0xa0)) {
            escaped += QStringLiteral("\\x{%1}").arg(int(u), 0, 16);
        } else {
            escaped += c;
        }
    }
    return escaped;
}

QString AppLogger::formatLine(const QDateTime& at, const QString& level, const QString& tag,
                              const QString& message) {
    return DateTime::fromQDateTime(at.toLocalTime()).toIsoString() + QStringLiteral(" [") + level +
           QStringLiteral("] ") + escapeControls(tag) + QStringLiteral(": ") + escapeControls(message) +
           QLatin1Char('\n');
}

const QString& AppLogger::resolvedDirectory() {
    if (m_directory.isEmpty()) m_directory = appSupportDirectory() + QStringLiteral("/logs");
    return m_directory;
}

QDateTime AppLogger::now() const { return m_clock ? m_clock() : QDateTime::currentDateTime(); }

void AppLogger::info(const QString& tag, const QString& message) {
    enqueue(QStringLiteral("INFO"), tag, message);
    addBreadcrumb(tag, message, QStringLiteral("info"));
}

void AppLogger::warn(const QString& tag, const QString& message) {
    enqueue(QStringLiteral("WARN"), tag, message);
    addBreadcrumb(tag, message, QStringLiteral("warning"));
}

// The arguments are taken by value so that they stay valid in the coroutine while the report is
// awaited.
QCoro::Task<void> AppLogger::error(QString tag, QString message, ErrorInfo error) {
    const quint64 sequence = enqueue(QStringLiteral("ERROR"), tag, message + QStringLiteral(": ") + error.text);
    // Writing the queue now, in order, is the same as waiting for the chain to
    // reach this line.
    if (m_written < sequence) drain();
    if (m_reporter == nullptr) co_return;
    QMap<QString, QString> hint;
    hint.insert(kTagHint, tag);
    co_await m_reporter->captureException(std::move(error), std::move(hint));
}

void AppLogger::addBreadcrumb(const QString& tag, const QString& message, const QString& level) {
    if (m_reporter != nullptr) {
        m_reporter->addBreadcrumb({message, tag, QDateTime::currentDateTimeUtc(), level});
    }
}

quint64 AppLogger::enqueue(QString level, QString tag, QString message) {
    const quint64 sequence = m_nextSequence++;
    m_queue.push_back({sequence, std::move(level), std::move(tag), std::move(message)});
    // One timer serves a whole burst of lines; the flag stays set until drain starts.
    if (!m_drainScheduled) {
        m_drainScheduled = true;
        QTimer::singleShot(0, this, &AppLogger::drain);
    }
    return sequence;
}

// May run from error() while a timer is still pending; that timer then finds an empty queue or
// writes newer lines, and neither disturbs the order.
void AppLogger::drain() {
    m_drainScheduled = false;
    while (!m_queue.empty()) {
        const PendingLine line = std::move(m_queue.front());
        m_queue.pop_front();
        writeLine(line);
        // Advances even when writeLine gave up, so a failing disk does not hold back later lines.
        m_written = line.sequence;
    }
}

void AppLogger::writeLine(const PendingLine& line) {
    // Failures are swallowed on purpose: logging must never break the caller.
    const QString directory = resolvedDirectory();
    if (!makePrivateDirectory(directory)) return;
    // One clock reading serves both the file name and the stamp, so a line written around midnight
    // lands in the file of the date it shows. It is the time of writing, not of queueing.
    const QDateTime at = now();
    QFile file(directory + QLatin1Char('/') + fileNameFor(at.toLocalTime().date()));
    // Checked before open, which creates the file; permissions are then narrowed once, before any
    // text goes in.
    const bool created = !file.exists();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    if (created) restrictToOwner(file.fileName());
    file.write(formatLine(at, line.level, line.tag, line.message).toUtf8());
    // Qt's own buffer must reach the system first, or the descriptor sync would miss this line.
    if (file.flush()) flushDescriptorToDisk(file.handle());
}

QCoro::Task<QString> AppLogger::logsDirectoryPath() {
    const QString directory = resolvedDirectory();
    makePrivateDirectory(directory);
    co_return directory;
}

QCoro::Task<void> AppLogger::purgeOld() {
    const QString directory = co_await logsDirectoryPath();
    // Age is judged by modification time, not by the date in the name: at noon on 15 March, files
    // last modified before noon on 1 March go.
    const QDateTime limit = now().addDays(-kRetentionDays);
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        const QDateTime modified = entry.lastModified();
        if (!modified.isValid()) co_return;  // the first failure ends the purge
        if (modified < limit && !QFile::remove(entry.absoluteFilePath())) co_return;
    }
}

}  // namespace vireo
