#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/utils/json.h"

namespace vireo {

// What a technician needs to see what this computer did, in one zip file:
// the logs of the last 14 days, the activity file, the pending job record
// (its claim token masked), the version, the platform and the session's
// status. Everything it reads is passed in, so it is made the same way from
// the command line, from the settings screen and in tests.
//
// The agent's token and the update server's credentials never go in: the
// status carries no token, the installation settings file is not read, and
// every text put in the zip has the given secrets replaced, in case a log
// line ever held one.
class DiagnosticsBundle final {
public:
    static constexpr int kLogDays = 14;
    // Each file goes in with at most its last 4 MiB.
    static constexpr qint64 kMaxFileBytes = 4 * 1024 * 1024;
    static inline const QString kMask = QStringLiteral("[oculto]");

    struct Inputs {
        QString logsDirectory;         // the daily logs
        QString activityFile;          // "activity_log.json"
        QString queueDirectory;        // the pending record and any set aside beside it
        Json status = Json::object();  // as `--status --json` prints it
        QString version;
        QStringList secrets;  // replaced wherever they appear (empty ones are ignored)
        QDateTime now;  // logs last written before now - 14 days stay out; invalid: the clock's
    };

    explicit DiagnosticsBundle(Inputs inputs);

    // Writes the zip to `file`, replacing it only once complete. IoError with
    // the reason when it cannot be written.
    void write(const QString& file) const;

    // The names of the files that would go in, as they are named inside the zip.
    QStringList entryNames() const;

    // A pending job record with its claim token replaced; text that is not a
    // record has the token's value masked wherever the key appears.
    static QByteArray maskClaimToken(const QByteArray& recordText);

private:
    struct Entry {
        QString name;
        QByteArray content;
    };
    QList<Entry> entries() const;
    QByteArray redacted(QByteArray text) const;

    Inputs m_inputs;
};

}  // namespace vireo
