#pragma once

#include <QList>
#include <QString>

#include <optional>

#include "core/models/printer.h"

namespace vireo {

// The printers of the last configuration loaded, kept in
// "<app support>/printers_cache.json" so that a technician's status still
// lists them when the agent is not running and the TPV cannot be reached.
// Names and addresses only: nothing secret, nothing a job needs.
class PrinterCacheStore final {
public:
    struct Cached {
        QString server;  // the TPV origin the configuration came from
        QString center;
        QList<Printer> printers;  // id, name, host, port, active
        QString savedAt;          // ISO 8601, local time
    };

    // An empty directory means the app-support directory.
    explicit PrinterCacheStore(QString directory = {});

    // Throws IoError when it cannot be written.
    void save(const QString& server, const QString& center, const QList<Printer>& printers);
    // None when missing or not a cache this agent wrote (that file is left alone).
    std::optional<Cached> read();
    // Throws IoError when it stays.
    void clear();

    QString filePath();

private:
    QString m_directory;
    QString m_path;
};

}  // namespace vireo
