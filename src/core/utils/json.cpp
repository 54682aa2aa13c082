/*
 * Parses and prints JSON and reads typed values out of it, turning the JSON library's parse errors
 * into the agent's own error types. The typed readers look a key up through one of two helpers:
 * require, which throws when the key is absent, and present, which gives null for an absent key or
 * a null value. Each then checks the type before converting, so a value is never silently coerced.
 */
#include "core/utils/json.h"

#include "core/utils/errors.h"

namespace vireo::json {
namespace {

QString keyName(std::string_view key) { return QString::fromUtf8(key.data(), qsizetype(key.size())); }

[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw SchemaError(QStringLiteral("la clave \"%1\" debe ser %2").arg(keyName(key), QString::fromUtf8(expected)));
}

// Gives a null pointer for an absent key but throws when the parent is no object. The pointer
// leads into the parent, so it holds only while the parent lives unchanged.
const Json* find(const Json& parent, std::string_view key) {
    if (!parent.is_object()) {
        throw SchemaError(QStringLiteral("se esperaba un objeto JSON con la clave \"%1\"").arg(keyName(key)));
    }
    const auto it = parent.find(key);
    return it == parent.end() ? nullptr : &*it;
}

// A JSON null passes here as a value, and the caller's type check then refuses it; present treats
// it as absent.
const Json& require(const Json& parent, std::string_view key) {
    const Json* value = find(parent, key);
    if (value == nullptr) throw SchemaError(QStringLiteral("falta la clave \"%1\"").arg(keyName(key)));
    return *value;
}

const Json* present(const Json& parent, std::string_view key) {
    const Json* value = find(parent, key);
    return value == nullptr || value->is_null() ? nullptr : value;
}

// The deepest nesting of arrays and objects in the text, counted outside
// strings, stopping as soon as it passes `limit`. Checked before parsing so
// that no hostile answer builds a tree too deep for the recursive walks of
// copying, printing and freeing it.
int nestingDepth(const QByteArray& text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        // Brackets inside strings are text: "[[" in quotes adds no depth. The bytes of a
        // multi-byte UTF-8 character never equal a quote, backslash or bracket, so going byte by
        // byte is enough.
        if (inString) {
            // A backslash shields exactly one character. In "\\" the second backslash uses up the
            // flag, so the quote after it ends the string.
            if (escaped) {
                escaped = false;
            } else if (c == '\\') {
                escaped = true;
            } else if (c == '"') {
                inString = false;
            }
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > deepest) deepest = depth;
                // Leaves at the first bracket too many, so a result of limit + 1 means "too deep"
                // and not the real depth.
                if (deepest > limit) return deepest;
                break;
            case ']':
            // Surplus closing brackets can take this below zero; such text is not JSON, and the
            // parser stops at the first of them.
            case '}': --depth; break;
            default: break;
        }
    }
    return deepest;
}

}  // namespace

Json parse(const QByteArray& text) {
    // 64 nested arrays still pass and 65 are refused.
    if (nestingDepth(text, kMaxDepth) > kMaxDepth) {
        throw FormatError(QStringLiteral("el texto no es JSON válido: anidado a más de %1 niveles").arg(kMaxDepth));
    }
    try {
        return Json::parse(text.constData(), text.constData() + text.size());
    } catch (const Json::exception& e) {
        // Not only parse_error: a number too large for a double ("1E400")
        // is out_of_range, and must not escape the readers as something
        // other than text that is not JSON.
        throw FormatError(QStringLiteral("el texto no es JSON válido: %1").arg(QString::fromUtf8(e.what())));
    }
}

// Indent -1 gives the compact form on one line, and characters outside ASCII stay as UTF-8.
QByteArray dump(const Json& value) {
    // Replace rather than throw on invalid UTF-8 that slipped into a string.
    return QByteArray::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
}

// The reference leads into the parent, as requireArray's does, so the parent must outlive it and
// must not be a temporary.
const Json& requireObject(const Json& parent, std::string_view key) {
    const Json& value = require(parent, key);
    if (!value.is_object()) wrongType(key, "un objeto");
    return value;
}

const Json& requireArray(const Json& parent, std::string_view key) {
    const Json& value = require(parent, key);
    if (!value.is_array()) wrongType(key, "una lista");
    return value;
}

qint64 asInt(const Json& value, std::string_view what) {
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // The parser stores non-negative integers as unsigned. From 9223372036854775808 up they do
        // not fit a qint64, and the cast would turn them negative, so they are refused.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max())) wrongType(what, "un entero");
        return static_cast<qint64>(v);
    }
    // Negative integers pass. Whole numbers too large for 64 bits were parsed as floating point
    // and are refused here.
    if (!value.is_number_integer()) wrongType(what, "un entero");
    return value.get<qint64>();
}

// The label takes the place of a key name in the error text, since a value on its own has none.
void expectObject(const Json& value, std::string_view what) {
    if (!value.is_object()) wrongType(what, "un objeto");
}

qint64 requireInt(const Json& parent, std::string_view key) { return asInt(require(parent, key), key); }

QString requireString(const Json& parent, std::string_view key) {
    const Json& value = require(parent, key);
    if (!value.is_string()) wrongType(key, "un texto");
    return QString::fromStdString(value.get<std::string>());
}

bool requireBool(const Json& parent, std::string_view key) {
    const Json& value = require(parent, key);
    if (!value.is_boolean()) wrongType(key, "un booleano");
    return value.get<bool>();
}

std::optional<qint64> optionalInt(const Json& parent, std::string_view key) {
    const Json* value = present(parent, key);
    if (value == nullptr) return std::nullopt;
    return asInt(*value, key);
}

std::optional<QString> optionalString(const Json& parent, std::string_view key) {
    const Json* value = present(parent, key);
    if (value == nullptr) return std::nullopt;
    // Null has already been read as none, so only a real value of another type gets this far and
    // throws.
    if (!value->is_string()) wrongType(key, "un texto");
    return QString::fromStdString(value->get<std::string>());
}

std::optional<bool> optionalBool(const Json& parent, std::string_view key) {
    const Json* value = present(parent, key);
    if (value == nullptr) return std::nullopt;
    if (!value->is_boolean()) wrongType(key, "un booleano");
    return value->get<bool>();
}

// None becomes an explicit null and not a missing key; optionalString reads either back as none.
Json fromOptional(const std::optional<QString>& text) {
    return text ? Json(text->toStdString()) : Json(nullptr);
}

}  // namespace vireo::json
