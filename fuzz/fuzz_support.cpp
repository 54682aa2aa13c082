/*
 * Gives the fuzz targets their input as Qt and JSON values, a private place for files, and one way
 * to stop on a broken property. ensureApplication builds on scratchDirectory, which itself ends in
 * fail when no directory can be made.
 */
#include "fuzz_support.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

#include "core/utils/errors.h"

namespace vireo::fuzz {

QByteArray bytes(const std::uint8_t* data, std::size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

Json decodeAnswer(const QByteArray& body) {
    Json decoded;
    try {
        decoded = json::parse(body);
    } catch (const FormatError&) {
        decoded = nullptr;
    }
    // A failed parse left null here, so it takes the same path as an array or a number.
    return decoded.is_object() ? std::move(decoded) : Json::object();
}

QString scratchDirectory() {
    static QTemporaryDir directory;
    if (!directory.isValid()) fail("a scratch directory can be made");
    return directory.path();
}

void ensureApplication() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "vireo-fuzz";
    static char* argv[] = {name, nullptr};
    if (QCoreApplication::instance() != nullptr) return;
    // Standard paths point into the scratch directory: nothing of the
    // user's own agent is touched.
    QStandardPaths::setTestModeEnabled(true);
    qputenv("HOME", scratchDirectory().toUtf8());
    qputenv("XDG_DATA_HOME", (scratchDirectory() + QStringLiteral("/data")).toUtf8());
    // Constructed after the scratch directory's static, so at exit it is destroyed first, while
    // the directory still exists.
    static QCoreApplication application(argc, argv);
}

void fail(const char* property) {
    std::fprintf(stderr, "fuzz property broken: %s\n", property);
    std::abort();
}

}  // namespace vireo::fuzz
