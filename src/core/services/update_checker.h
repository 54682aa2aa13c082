#pragma once

#include <QString>

#include <array>

#include "core/utils/json.h"

namespace vireo {

// A newer version offered by the update server's manifest.
struct UpdateInfo {
    QString version;
    QString url;
    QString sha256;  // lower case; empty when the manifest has none
    qint64 size = 0;
    bool mandatory = false;
    QString notes;

    // SchemaError for a missing or wrongly typed key.
    static UpdateInfo fromManifest(const Json& manifest);

    bool operator==(const UpdateInfo&) const = default;
};

// Major, minor, patch: build metadata ("+…") dropped, missing or non-decimal
// pieces read as 0, anything past the third piece ignored.
std::array<qint64, 3> parseVersion(const QString& version);
bool isNewerVersion(const QString& offered, const QString& running);
// The version only names the downloaded file when it cannot leave the
// temporary directory: no slash, backslash, colon or "..".
bool isSafeVersionForFileName(const QString& version);
// SHA-256 of the file, compared in lower case; an empty digest never matches.
bool matchesSha256(const QString& filePath, const QString& expected);

}  // namespace vireo
