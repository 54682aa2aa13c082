/*
 * Writes the last known printers to a JSON file and reads them back as a whole or not at all.
 * save() and read() must agree on keys and types: a key that read() requires and save() no longer
 * wrote would make each new cache read as missing.
 */
#include "core/storage/printer_cache_store.h"

#include <QDateTime>

#include "core/utils/errors.h"
#include "core/utils/file_io.h"
#include "core/utils/json.h"
#include "core/utils/paths.h"

namespace vireo {

PrinterCacheStore::PrinterCacheStore(QString directory) : m_directory(std::move(directory)) {}

QString PrinterCacheStore::filePath() {
    if (m_path.isEmpty()) {
        const QString dir = m_directory.isEmpty() ? appSupportDirectory() : m_directory;
        if (!makePrivateDirectory(dir)) throw IoError(QStringLiteral("no se pudo crear el directorio %1").arg(dir));
        m_path = dir + QStringLiteral("/printers_cache.json");
    }
    return m_path;
}

void PrinterCacheStore::save(const QString& server, const QString& center, const QList<Printer>& printers) {
    Json list = Json::array();
    for (const Printer& printer : printers) {
        // toStdString() gives UTF-8, the encoding JSON text needs, so accented names survive.
        list.push_back(Json{{"id", printer.id},
                            {"name", printer.name.toStdString()},
                            {"host", printer.host.toStdString()},
                            {"port", printer.port},
                            {"active", printer.active}});
    }
    const Json document{{"server", server.toStdString()},
                        {"center", center.toStdString()},
                        {"saved_at", QDateTime::currentDateTime().toString(Qt::ISODate).toStdString()},
                        {"printers", std::move(list)}};
    writeFileAtomically(filePath(), json::dump(document));
}

std::optional<PrinterCacheStore::Cached> PrinterCacheStore::read() {
    // Outside the try, so a directory that cannot be created reaches the caller as IoError instead
    // of passing for a missing cache.
    const std::optional<QByteArray> text = readFileIfExists(filePath());
    if (!text) return std::nullopt;
    try {
        const Json document = json::parse(*text);
        json::expectObject(document, "printers cache");
        Cached cached;
        cached.server = json::requireString(document, "server");
        cached.center = json::requireString(document, "center");
        // Optional: a cache without a time is still used, with savedAt empty.
        cached.savedAt = json::optionalString(document, "saved_at").value_or(QString());
        for (const Json& row : json::requireArray(document, "printers")) {
            Printer printer;
            // One row lacking a required key discards the whole cache: with nine good rows and a
            // bad tenth, the caller gets none, not nine.
            printer.id = json::requireInt(row, "id");
            printer.name = json::requireString(row, "name");
            printer.host = json::requireString(row, "host");
            printer.port = json::requireInt(row, "port");
            // A row without this key counts as active.
            printer.active = json::optionalBool(row, "active").value_or(true);
            cached.printers.append(printer);
        }
        return cached;
    } catch (const VireoError&) {
        // Damaged: the next configuration loaded replaces it.
        return std::nullopt;
    }
}

void PrinterCacheStore::clear() { removeFileIfExists(filePath()); }

}  // namespace vireo
