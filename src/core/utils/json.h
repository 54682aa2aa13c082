#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

namespace vireo {

// Ordered so that bodies and local files keep the key order they are written in.
using Json = nlohmann::ordered_json;

// Strict readers. Text that is not JSON raises FormatError; a missing key or a
// value of another type raises SchemaError naming the key. Integer fields take
// only JSON integers (3.0 is refused).
namespace json {

// Deeper nesting than this is refused as not JSON: nothing the agent reads
// comes near it.
inline constexpr int kMaxDepth = 64;

Json parse(const QByteArray& text);
QByteArray dump(const Json& value);

const Json& requireObject(const Json& parent, std::string_view key);
const Json& requireArray(const Json& parent, std::string_view key);
qint64 requireInt(const Json& parent, std::string_view key);
QString requireString(const Json& parent, std::string_view key);
bool requireBool(const Json& parent, std::string_view key);

// Absent or null read as none; present with another type is a SchemaError.
std::optional<qint64> optionalInt(const Json& parent, std::string_view key);
std::optional<QString> optionalString(const Json& parent, std::string_view key);
std::optional<bool> optionalBool(const Json& parent, std::string_view key);

// The value itself (for array elements).
qint64 asInt(const Json& value, std::string_view what);
void expectObject(const Json& value, std::string_view what);

Json fromOptional(const std::optional<QString>& text);

}  // namespace json
}  // namespace vireo
