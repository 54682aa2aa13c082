/*
 * Holds the configuration as JSON lists and edits them in place. Lookups scan a list by "id". Each
 * accepted write changes the document first and then goes through written(), which bumps the
 * generation and puts the new number in the reply, so a client can use it for its next conditional
 * write. Refused writes return an error without reaching written() and leave the generation alone.
 * The bodies must already be validated, since their fields are read without further checks.
 */
#include "sim_config.h"

#include <algorithm>
#include <utility>

#include "sim_time.h"

namespace tpvsim {
namespace {

SimReply printerNotFound() { return SimReply::error(404, "PRINTER_NOT_FOUND", "Impresora no encontrada."); }

// One more than the highest id in `list`, at least 1.
int nextId(const Json& list) {
    // Starting at 1 covers the empty list. Ids 3 and 7 give 8; once 7 is deleted, the next id is
    // 4.
    int id = 1;
    for (const Json& item : list) id = std::max(id, item["id"].get<int>() + 1);
    return id;
}

}  // namespace

SimConfig::SimConfig(Json center, Json sections, int generation)
    : m_center(std::move(center)), m_sections(std::move(sections)), m_generation(generation) {
    // The const methods read these sections with operator[], which needs the key to exist, so the
    // gaps are filled once here.
    for (const char* list : {"printers", "templates", "cash_registers"}) {
        if (!m_sections.contains(list)) m_sections[list] = Json::array();
    }
    if (!m_sections.contains("print_settings")) {
        m_sections["print_settings"] = Json{{"id", 1}, {"center_id", m_center["id"]}};
    }
}

bool SimConfig::etagMatches(const std::string& ifMatch) const {
    // With generation 7 only the exact text "cfg-7" matches; "cfg-6" means the client read an
    // older document.
    return ifMatch == "cfg-" + std::to_string(m_generation);
}

int SimConfig::change(const Json& sections) {
    // Each given section replaces the old one whole, without merging. Other keys are ignored, and
    // the generation goes up even when none of these four is present.
    for (const char* key : {"printers", "templates", "print_settings", "cash_registers"}) {
        if (sections.contains(key)) m_sections[key] = sections[key];
    }
    return bump();
}

Json SimConfig::forAgent(int agentId, const std::string& agentName) const {
    Json printerIds = Json::array();
    for (const Json& printer : m_sections["printers"]) {
        // A printer that names no agents is served by all of them.
        bool served = !printer.contains("served_by");
        // A "served_by" that is an empty list leaves the printer served by nobody, unlike a
        // missing one. With [{"id": 2}, {"id": 5}], agent 5 is served and agent 3 is not.
        if (!served) {
            for (const Json& by : printer["served_by"]) served = served || by["id"] == agentId;
        }
        if (served) printerIds.push_back(printer["id"]);
    }
    return {
        {"agent", {{"id", agentId}, {"name", agentName}}},
        {"center", m_center},
        {"printers", m_sections["printers"]},
        {"templates", m_sections["templates"]},
        {"print_settings", m_sections["print_settings"]},
        {"cash_registers", m_sections["cash_registers"]},
        {"printer_ids", printerIds},
        {"generation", m_generation},
        {"min_agent_version", m_sections.value("min_agent_version", "1.0.0")},
    };
}

// The pointer leads into the stored list, so it must not be kept across a change to the printers.
// It is null when no printer has the id.
const Json* SimConfig::printer(int id) const {
    for (const Json& printer : m_sections["printers"]) {
        if (printer["id"] == id) return &printer;
    }
    return nullptr;
}

bool SimConfig::hasTemplate(int id) const {
    const Json& templates = m_sections["templates"];
    return std::any_of(templates.begin(), templates.end(), [id](const Json& t) { return t["id"] == id; });
}

SimReply SimConfig::createPrinter(const Json& body, int servedByAgentId, Clock::time_point now) {
    Json& printers = m_sections["printers"];
    Json printer = body;
    printer["id"] = nextId(printers);
    printer["center_id"] = m_center["id"];
    // The request's "paused" flag is stored as a time instead: now when true, null when false. The
    // flag itself is erased below, so the stored printer and the reply carry only "paused_at".
    printer["paused_at"] = body["paused"].get<bool>() ? Json(isoUtc(now)) : Json(nullptr);
    printer["active"] = true;
    // For agent 5 this stores [{"id": 5}], the form forAgent searches, so a new printer starts out
    // served only by the agent that created it.
    printer["served_by"] = Json::array({{{"id", servedByAgentId}}});
    printer.erase("paused");
    printers.push_back(printer);
    return written(201, printer);
}

SimReply SimConfig::updatePrinter(int id, const Json& body, Clock::time_point now) {
    for (Json& printer : m_sections["printers"]) {
        if (printer["id"] != id) continue;
        // Pausing again keeps the time of the first pause.
        Json pausedAt = nullptr;
        if (body["paused"].get<bool>()) pausedAt = printer["paused_at"].is_string() ? printer["paused_at"] : Json(isoUtc(now));
        // Merges the body over the stored printer, so fields it does not name, such as
        // "served_by", keep their values. The pause time was worked out before this and is written
        // after it, so the merge cannot replace it.
        for (const auto& [key, value] : body.items()) printer[key] = value;
        printer.erase("paused");
        printer["paused_at"] = pausedAt;
        return written(200, printer);
    }
    return printerNotFound();
}

SimReply SimConfig::deletePrinter(int id) {
    Json& printers = m_sections["printers"];
    for (auto it = printers.begin(); it != printers.end(); ++it) {
        if ((*it)["id"] == id) {
            // Erasing invalidates the iterator, so the method returns at once instead of
            // continuing the loop.
            printers.erase(it);
            return written(200, nullptr);
        }
    }
    return printerNotFound();
}

SimReply SimConfig::updateSettings(const Json& body) {
    Json& settings = m_sections["print_settings"];
    // Settings the body leaves out keep their stored values, and the reply carries the merged
    // result.
    for (const auto& [key, value] : body.items()) settings[key] = value;
    return written(200, settings);
}

SimReply SimConfig::createTemplate(const Json& body) {
    Json& templates = m_sections["templates"];
    // The first template of a document type becomes the active one.
    const bool activeExists = std::any_of(templates.begin(), templates.end(), [&](const Json& t) {
        return t.value("is_active", false) && t["document_type"] == body["document_type"];
    });
    Json created = body;
    created["id"] = nextId(templates);
    created["is_system"] = false;
    created["is_active"] = !activeExists;
    templates.push_back(created);
    return written(201, created);
}

// A template of the centre is edited in place, while a system one is left as it is apart from its
// active mark, and a copy is added. "duplicated_from_system" tells the client which happened,
// since in the second case the reply has a new id.
SimReply SimConfig::updateTemplate(int id, const Json& body) {
    Json& templates = m_sections["templates"];
    for (Json& t : templates) {
        if (t["id"] != id) continue;
        if (!t.value("is_system", false)) {
            for (const auto& [key, value] : body.items()) t[key] = value;
            return written(200, t, Json{{"duplicated_from_system", false}});
        }
        // System templates are never changed: the centre gets its own copy,
        // which takes over as the active one.
        Json copy = body;
        // The copy is built from the body alone, so nothing is carried over from the system
        // template.
        copy["id"] = nextId(templates);
        copy["is_system"] = false;
        copy["is_active"] = true;
        t["is_active"] = false;
        templates.push_back(copy);  // `t` is not used after this: the push may move it
        // Returning here also ends the loop, whose iterators the push may have invalidated.
        return written(200, copy, Json{{"duplicated_from_system", true}});
    }
    return SimReply::error(404, "TEMPLATE_NOT_FOUND", "Plantilla no encontrada.");
}

int SimConfig::bump() { return ++m_generation; }

// Must be called after the change is made, and once per write, because it is what moves the
// generation on: a write at generation 7 answers with 8. Entries of `meta` are added next to it.
SimReply SimConfig::written(int status, Json data, Json meta) {
    Json fullMeta{{"generation", bump()}};
    for (const auto& [key, value] : meta.items()) fullMeta[key] = value;
    return {status, Json{{"data", std::move(data)}, {"meta", std::move(fullMeta)}}};
}

}  // namespace tpvsim
