#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

#include "core/utils/json.h"

// Shared by the fuzz targets: the input as the agent receives it, and the way
// a target reports a broken property so that libFuzzer keeps the input.
namespace vireo::fuzz {

QByteArray bytes(const std::uint8_t* data, std::size_t size);

// The body of a 2xx answer as ApiClient hands it to the readers: text that is
// not JSON, and JSON that is not an object, read as an empty object.
Json decodeAnswer(const QByteArray& body);

// A QCoreApplication for what needs one (translations, standard paths,
// timers), created once, with its files under a private scratch directory.
void ensureApplication();
// A directory of this process alone, removed at exit.
QString scratchDirectory();

// Aborts with the property that broke: libFuzzer saves the input as a crash.
[[noreturn]] void fail(const char* property);
inline void check(bool holds, const char* property) {
    if (!holds) fail(property);
}

}  // namespace vireo::fuzz
