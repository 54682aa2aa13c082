/*
 * Checks the shape of JSON bodies and reports problems as field names, with an empty string
 * meaning acceptable. The small typed helpers test one key each, and the public checks combine
 * them. Some checks answer with one fixed list of fields whatever is wrong, while the longer ones
 * stop at the first bad field and name just that one. The checks keep no state, so they can run
 * with or without a lock. Code that later reads the bodies with get<int>() or get<bool>() relies
 * on them having passed.
 */
#include "request_validation.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace tpvsim::validation {
namespace {

// The key is tested first because operator[] on a const Json requires it to exist. A number
// written as 2.0 is a float to the library and is refused.
bool isInt(const Json& object, const char* key) { return object.contains(key) && object[key].is_number_integer(); }
bool isBool(const Json& object, const char* key) { return object.contains(key) && object[key].is_boolean(); }
bool isText(const Json& object, const char* key) { return object.contains(key) && object[key].is_string(); }
bool isNonEmptyText(const Json& object, const char* key) {
    return isText(object, key) && !object[key].get<std::string>().empty();
}
// The match is exact, including case: "Caja" is not "caja".
bool isOneOf(const Json& object, const char* key, const std::set<std::string>& values) {
    return isText(object, key) && values.count(object[key].get<std::string>()) > 0;
}

}  // namespace

std::string object(const Json& body) { return body.is_object() ? std::string() : "cuerpo"; }

std::string pair(const Json& body) {
    const bool ok = body.is_object() && isText(body, "code") && isText(body, "name") && isText(body, "agent_version") &&
                    body.contains("platform") && body["platform"].is_object();
    return ok ? std::string() : "code, name, agent_version, platform";
}

std::string poll(const Json& body) {
    // The generation must be present but may be null, so leaving the key out is an error while
    // {"generation": null} is not.
    const bool ok = body.is_object() && isText(body, "agent_version") && body.contains("platform") &&
                    body.contains("printer_ids") && body["printer_ids"].is_array() && body.contains("generation") &&
                    (body["generation"].is_null() || body["generation"].is_number_integer());
    return ok ? std::string() : "agent_version, platform, printer_ids, generation";
}

std::string result(const Json& body) {
    // The two error fields only have to be present; null is accepted, whatever the status.
    const bool ok = body.is_object() && isOneOf(body, "status", {"sent", "failed", "uncertain"}) &&
                    isText(body, "event_id") && body.contains("error_code") && body.contains("error_message");
    return ok ? std::string() : "status, event_id, error_code, error_message";
}

// Fields are checked in a fixed order and the first failure is returned, so a body with a bad host
// and a bad port reports "host". SimConfig reads "paused" with get<bool>(), which throws on
// another type, so the boolean check below has to come before any write.
std::string printer(const Json& body) {
    if (!body.is_object()) return "cuerpo";
    if (!isNonEmptyText(body, "name")) return "name";
    if (!isOneOf(body, "function", {"caja", "cocina", "barra"})) return "function";
    if (!isNonEmptyText(body, "host")) return "host";
    // Both ends are allowed: 1 and 65535 pass, 0 and 65536 do not. The type test comes first so
    // that the comparisons only see integers.
    if (!isInt(body, "port") || body["port"] < 1 || body["port"] > 65535) return "port";
    for (const char* key : {"width_mm", "columns", "default_copies"}) {
        if (!isInt(body, key) || body[key] < 1) return key;
    }
    // Unlike the sizes above, these may be zero.
    for (const char* key : {"left_margin_dots", "right_margin_dots", "footer_blank_lines"}) {
        if (!isInt(body, key) || body[key] < 0) return key;
    }
    for (const char* key : {"drawer_enabled", "cut_enabled", "logo_enabled", "paused"}) {
        if (!isBool(body, key)) return key;
    }
    if (!isOneOf(body, "profile", {"solo_texto", "termica", "termica_logo"})) return "profile";
    return {};
}

std::string printerTest(const Json& body) {
    const bool ok = body.is_object() && isText(body, "action") && isInt(body, "copies");
    return ok ? std::string() : "action, copies";
}

std::string settings(const Json& body) {
    if (!body.is_object()) return "cuerpo";
    // Absent and null are both accepted here; any other value has to be an integer.
    if (body.contains("default_printer_id") && !body["default_printer_id"].is_null() &&
        !body["default_printer_id"].is_number_integer()) {
        return "default_printer_id";
    }
    if (!isText(body, "default_channel")) return "default_channel";
    if (!isBool(body, "drawer_on_cash")) return "drawer_on_cash";
    if (!isBool(body, "drawer_on_card")) return "drawer_on_card";
    if (!isOneOf(body, "partial_receipt", {"always", "ask", "never"})) return "partial_receipt";
    if (!isText(body, "locale")) return "locale";
    if (!body.contains("register_overrides") || !body["register_overrides"].is_object()) return "register_overrides";
    for (const auto& [key, value] : body["register_overrides"].items()) {
        // The empty key is refused separately because all_of is true for an empty range. {"12": 3}
        // passes, while {"a1": 3} and {"12": null} are refused.
        const bool digits = !key.empty() && std::all_of(key.begin(), key.end(), [](unsigned char c) { return std::isdigit(c); });
        if (!digits || !value.is_number_integer()) return "register_overrides";
    }
    return {};
}

std::string printTemplate(const Json& body) {
    if (!body.is_object()) return "cuerpo";
    if (!isNonEmptyText(body, "name")) return "name";
    if (!isOneOf(body, "document_type", {"ticket", "receipt"})) return "document_type";
    if (!isOneOf(body, "media", {"thermal_50", "thermal_58", "thermal_80"})) return "media";
    for (const char* key : {"header1", "header2", "footer1", "footer2"}) {
        // Optional lines: a missing key or null passes, and only a value of another type is
        // refused.
        if (body.contains(key) && !body[key].is_string() && !body[key].is_null()) return key;
    }
    // The object test has to precede the two nested checks, which look inside "copies". Either
    // count missing is reported as "copies" as a whole.
    if (!body.contains("copies") || !body["copies"].is_object() || !isInt(body["copies"], "ticket") ||
        !isInt(body["copies"], "receipt")) {
        return "copies";
    }
    return {};
}

std::string preview(const Json& body) {
    if (!body.is_object() || !body.contains("snapshot")) return "snapshot";
    const std::string problem = printTemplate(body["snapshot"]);
    // The prefix tells the nested field apart from one of the body itself: a snapshot with an
    // empty name gives "snapshot.name", and one that is not an object gives "snapshot.cuerpo".
    return problem.empty() ? problem : "snapshot." + problem;
}

std::string previewPrinter(const Json& body) {
    // A missing id is fine, but an explicit null is not: the key is then present without being an
    // integer.
    return !body.contains("printer_id") || body["printer_id"].is_number_integer() ? std::string() : "printer_id";
}

std::string adminJob(const Json& body) {
    return body.is_object() && isInt(body, "printer_id") ? std::string() : "printer_id";
}

std::string adminFault(const Json& body) {
    return body.is_object() && isText(body, "endpoint") ? std::string() : "endpoint";
}

}  // namespace tpvsim::validation
