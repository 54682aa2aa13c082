#include "core/services/diagnostics_bundle.h"

#include <zip.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QRegularExpression>
#include <QSysInfo>
#include <memory>

#include "core/utils/errors.h"

namespace vireo {
namespace {

const std::string kClaimTokenKey = "claim_token";

// The most recent part of a file, at most `maxBytes` of it (logs and the
// activity file grow at their end): a bundle stays small enough to send
// whatever the files have become.
QByteArray readRecent(const QString& path, qint64 maxBytes = DiagnosticsBundle::kMaxFileBytes) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const qint64 size = file.size();
    if (size <= maxBytes) return file.readAll();
    file.seek(size - maxBytes);
    return QStringLiteral("[… %1 bytes anteriores omitidos]\n").arg(size - maxBytes).toUtf8() + file.read(maxBytes);
}

Json platform() {
    Json json = Json::object();
    json["product"] = QSysInfo::prettyProductName().toStdString();
    json["kernel"] =
        (QSysInfo::kernelType() + QLatin1Char(' ') + QSysInfo::kernelVersion()).toStdString();
    json["cpu"] = QSysInfo::currentCpuArchitecture().toStdString();
    json["qt"] = qVersion();
    return json;
}

// libzip, and the compression and crypto libraries it pulls in, cost the
// agent about 2 MB of resident memory from its start when linked; a bundle is
// written a few times in the agent's life, so the library is loaded then.
struct Zip {
    decltype(&::zip_open) open = nullptr;
    decltype(&::zip_discard) discard = nullptr;
    decltype(&::zip_close) close = nullptr;
    decltype(&::zip_strerror) strerror = nullptr;
    decltype(&::zip_error_init_with_code) errorInitWithCode = nullptr;
    decltype(&::zip_error_strerror) errorStrerror = nullptr;
    decltype(&::zip_error_fini) errorFini = nullptr;
    decltype(&::zip_source_buffer) sourceBuffer = nullptr;
    decltype(&::zip_source_free) sourceFree = nullptr;
    decltype(&::zip_file_add) fileAdd = nullptr;
    decltype(&::zip_file_set_mtime) fileSetMtime = nullptr;

    // Loaded once and kept: the library stays mapped until the agent ends.
    static const Zip& get() {
        static const Zip zip = load();
        if (!zip.loadError.isEmpty()) throw IoError(zip.loadError);
        return zip;
    }

private:
    QString loadError;

    template <typename F>
    static void resolve(QLibrary& library, const char* name, F& function, QStringList& missing) {
        function = reinterpret_cast<F>(library.resolve(name));
        if (function == nullptr) missing << QString::fromLatin1(name);
    }

    static Zip load() {
        Zip zip;
#ifdef Q_OS_WIN
        // The name it is built and shipped under beside the program.
        QLibrary library(QStringLiteral("libzip"));
#else
        QLibrary library(QStringLiteral("zip"), 4);
#endif
        if (!library.load()) {
            zip.loadError = QStringLiteral("no se pudo cargar la biblioteca zip: ") + library.errorString();
            return zip;
        }
        QStringList missing;
        resolve(library, "zip_open", zip.open, missing);
        resolve(library, "zip_discard", zip.discard, missing);
        resolve(library, "zip_close", zip.close, missing);
        resolve(library, "zip_strerror", zip.strerror, missing);
        resolve(library, "zip_error_init_with_code", zip.errorInitWithCode, missing);
        resolve(library, "zip_error_strerror", zip.errorStrerror, missing);
        resolve(library, "zip_error_fini", zip.errorFini, missing);
        resolve(library, "zip_source_buffer", zip.sourceBuffer, missing);
        resolve(library, "zip_source_free", zip.sourceFree, missing);
        resolve(library, "zip_file_add", zip.fileAdd, missing);
        resolve(library, "zip_file_set_mtime", zip.fileSetMtime, missing);
        if (!missing.isEmpty()) {
            zip.loadError = QStringLiteral("la biblioteca zip no tiene ") + missing.join(QStringLiteral(", "));
        }
        return zip;
    }
};

struct ZipCloser {
    const Zip* zip = nullptr;
    void operator()(zip_t* archive) const { zip->discard(archive); }
};

}  // namespace

DiagnosticsBundle::DiagnosticsBundle(Inputs inputs) : m_inputs(std::move(inputs)) {
    if (!m_inputs.now.isValid()) m_inputs.now = QDateTime::currentDateTime();
}

QByteArray DiagnosticsBundle::maskClaimToken(const QByteArray& recordText) {
    try {
        Json record = json::parse(recordText);
        if (record.is_object() && record.contains("job") && record["job"].is_object() &&
            record["job"].contains(kClaimTokenKey)) {
            record["job"][kClaimTokenKey] = kMask.toStdString();
            return json::dump(record);
        }
    } catch (const FormatError&) {
        // A damaged record: masked as text below.
    }
    // Whatever shape the text has, the value after the key goes, also one
    // cut off before its closing quote.
    static const QRegularExpression tokenValue(
        QStringLiteral(R"re(("claim_token"\s*:\s*)"(?:[^"\\]|\\.)*(?:"|\\?$))re"));
    QString text = QString::fromUtf8(recordText);
    text.replace(tokenValue, QStringLiteral("\\1\"") + kMask + QLatin1Char('"'));
    return text.toUtf8();
}

QByteArray DiagnosticsBundle::redacted(QByteArray text) const {
    for (const QString& secret : m_inputs.secrets) {
        if (!secret.isEmpty()) text.replace(secret.toUtf8(), kMask.toUtf8());
    }
    return text;
}

QList<DiagnosticsBundle::Entry> DiagnosticsBundle::entries() const {
    QList<Entry> list;
    Json about = Json::object();
    about["version"] = m_inputs.version.toStdString();
    about["created_at"] = m_inputs.now.toString(Qt::ISODate).toStdString();
    about["platform"] = platform();
    list.append({QStringLiteral("about.json"), json::dump(about)});
    list.append({QStringLiteral("status.json"), json::dump(m_inputs.status)});

    if (QFileInfo::exists(m_inputs.activityFile)) {
        list.append({QStringLiteral("activity_log.json"), readRecent(m_inputs.activityFile)});
    }
    // The record and any copy of one set aside beside it: all carry a claim token.
    const QFileInfoList records =
        QDir(m_inputs.queueDirectory)
            .entryInfoList({QStringLiteral("pending_job*.json")}, QDir::Files, QDir::Name);
    for (const QFileInfo& record : records) {
        list.append({QStringLiteral("queue/") + record.fileName(),
                     maskClaimToken(readRecent(record.absoluteFilePath()))});
    }
    // Kept as long as the logger keeps them, by the same measure.
    const QDateTime oldest = m_inputs.now.addDays(-kLogDays);
    const QFileInfoList logs = QDir(m_inputs.logsDirectory).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& log : logs) {
        if (log.lastModified() < oldest) continue;
        list.append({QStringLiteral("logs/") + log.fileName(), readRecent(log.absoluteFilePath())});
    }
    for (Entry& entry : list) entry.content = redacted(std::move(entry.content));
    return list;
}

QStringList DiagnosticsBundle::entryNames() const {
    QStringList names;
    for (const Entry& entry : entries()) names << entry.name;
    return names;
}

void DiagnosticsBundle::write(const QString& file) const {
    const Zip& zip = Zip::get();
    const QList<Entry> contents = entries();
    // libzip writes beside the target and renames it over at the end: an
    // earlier bundle is replaced only by a complete one.
    int openError = 0;
    std::unique_ptr<zip_t, ZipCloser> archive(
        zip.open(QFile::encodeName(file).constData(), ZIP_CREATE | ZIP_TRUNCATE, &openError), ZipCloser{&zip});
    if (!archive) {
        zip_error_t error;
        zip.errorInitWithCode(&error, openError);
        const QString reason = QString::fromUtf8(zip.errorStrerror(&error));
        zip.errorFini(&error);
        throw IoError(QStringLiteral("no se pudo crear %1: %2").arg(file, reason));
    }
    const auto fail = [&](const QString& what) {
        throw IoError(QStringLiteral("no se pudo escribir %1 (%2): %3")
                          .arg(file, what, QString::fromUtf8(zip.strerror(archive.get()))));
    };
    const QDateTime now = m_inputs.now;
    for (const Entry& entry : contents) {
        // The buffer is read at zip_close; `contents` outlives it.
        zip_source_t* source = zip.sourceBuffer(archive.get(), entry.content.constData(),
                                                 zip_uint64_t(entry.content.size()), 0);
        if (source == nullptr) fail(entry.name);
        const zip_int64_t index = zip.fileAdd(archive.get(), entry.name.toUtf8().constData(),
                                               source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip.sourceFree(source);
            fail(entry.name);
        }
        zip.fileSetMtime(archive.get(), zip_uint64_t(index), time_t(now.toSecsSinceEpoch()), 0);
    }
    if (zip.close(archive.get()) != 0) fail(QStringLiteral("zip_close"));
    archive.release();  // closed: nothing left to discard
}

}  // namespace vireo
