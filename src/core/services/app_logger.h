#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QString>

#include <deque>
#include <functional>

#include "core/utils/error_info.h"

namespace vireo {

class ErrorReporter;

// The one log of the application: a plain-text file per local day under
// "<app support>/logs". Lines are written in call order through one queue;
// a failing disk loses lines but never reaches the caller. Info and warning
// lines become breadcrumbs of the error reporter, error lines reported errors.
class AppLogger final : public QObject {
    Q_OBJECT

public:
    using Clock = std::function<QDateTime()>;  // local time
    static constexpr int kRetentionDays = 14;

    // An empty directory means "<app support>/logs"; an empty clock the system's.
    explicit AppLogger(QString logsDirectory = {}, Clock clock = {}, QObject* parent = nullptr);
    ~AppLogger() override;

    // The application's shared logger, created at first use.
    static AppLogger& instance();

    void setReporter(ErrorReporter* reporter) { m_reporter = reporter; }

    void info(const QString& tag, const QString& message);
    void warn(const QString& tag, const QString& message);
    // Waits for its own line (so for every earlier one), then for the report.
    QCoro::Task<void> error(QString tag, QString message, ErrorInfo error);

    // Deletes files of the logs directory last modified more than 14 days ago.
    QCoro::Task<void> purgeOld();
    QCoro::Task<QString> logsDirectoryPath();

    static QString fileNameFor(const QDate& day);
    // Line breaks and other control characters written as visible escapes.
    static QString escapeControls(const QString& text);
    static QString formatLine(const QDateTime& at, const QString& level, const QString& tag,
                              const QString& message);

private:
    struct PendingLine {
        quint64 sequence;
        QString level;
        QString tag;
        QString message;
    };

    quint64 enqueue(QString level, QString tag, QString message);
    void drain();
    void writeLine(const PendingLine& line);
    QDateTime now() const;
    const QString& resolvedDirectory();
    void addBreadcrumb(const QString& tag, const QString& message, const QString& level);

    QString m_directory;
    Clock m_clock;
    ErrorReporter* m_reporter = nullptr;
    std::deque<PendingLine> m_queue;
    bool m_drainScheduled = false;
    quint64 m_nextSequence = 1;
    quint64 m_written = 0;
};

}  // namespace vireo
