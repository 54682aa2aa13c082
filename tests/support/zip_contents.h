#pragma once

#include <zip.h>

#include <QByteArray>
#include <QFile>
#include <QMap>
#include <QString>
#include <optional>

namespace vireo::test {

// Every entry of a zip file by name, read with libzip; none when the file
// is not a zip it can open or an entry cannot be read.
inline std::optional<QMap<QString, QByteArray>> zipContents(const QString& path) {
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (archive == nullptr) return std::nullopt;
    QMap<QString, QByteArray> contents;
    bool complete = true;
    for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0) && complete; ++i) {
        zip_stat_t stat;
        zip_file_t* entry = nullptr;
        complete = zip_stat_index(archive, zip_uint64_t(i), 0, &stat) == 0 &&
                   (entry = zip_fopen_index(archive, zip_uint64_t(i), 0)) != nullptr;
        if (!complete) break;
        QByteArray data(qsizetype(stat.size), '\0');
        complete = zip_fread(entry, data.data(), stat.size) == zip_int64_t(stat.size);
        zip_fclose(entry);
        contents.insert(QString::fromUtf8(stat.name), data);
    }
    zip_discard(archive);
    if (!complete) return std::nullopt;
    return contents;
}

}  // namespace vireo::test
