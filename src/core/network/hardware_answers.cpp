/*
 * Unwraps decoded answers into typed results: the payload is read from "data", while the
 * generation of a write comes from "meta". A missing required key throws before a result is
 * returned; optional keys fall back to a default or stay empty.
 */
#include "core/network/hardware_answers.h"

namespace vireo::answers {

AgentCredential pairing(const Json& answer) { return AgentCredential::fromJson(json::requireObject(answer, "data")); }

PollResult poll(const Json& answer) {
    const Json& data = json::requireObject(answer, "data");
    PollResult result;
    // Having no job is a normal answer, whether the key is missing or null; anything else must be
    // an object before fromJson sees it.
    if (const auto it = data.find("job"); it != data.end() && !it->is_null()) {
        json::expectObject(*it, "job");
        result.job = HardwareJob::fromJson(*it);
    }
    result.generation = json::requireInt(data, "generation");
    // Only an explicit false clears the flag; a server that omits it is taken to accept this
    // version.
    result.agentVersionOk = json::optionalBool(data, "agent_version_ok").value_or(true);
    return result;
}

PrinterWrite printerWrite(const Json& answer) {
    return PrinterWrite{Printer::fromJson(json::requireObject(answer, "data")), generation(answer)};
}

qint64 generation(const Json& answer) { return json::requireInt(json::requireObject(answer, "meta"), "generation"); }

QString printerTestJobId(const Json& answer) {
    return json::requireString(json::requireObject(answer, "data"), "job_id");
}

TemplateWrite templateCreated(const Json& answer) {
    // The duplication flag is fixed to false for a creation; meta is read for the generation
    // alone.
    return TemplateWrite{PrintTemplate::fromJson(json::requireObject(answer, "data")), generation(answer), false};
}

TemplateWrite templateUpdated(const Json& answer) {
    const Json& meta = json::requireObject(answer, "meta");
    return TemplateWrite{PrintTemplate::fromJson(json::requireObject(answer, "data")),
                         json::requireInt(meta, "generation"),
                         json::optionalBool(meta, "duplicated_from_system").value_or(false)};
}

TemplatePreview templatePreview(const Json& answer) {
    const Json& data = json::requireObject(answer, "data");
    return TemplatePreview{json::requireString(data, "html"), json::requireString(data, "text"),
                           json::requireString(data, "bytes_b64"), json::optionalInt(data, "width_chars"),
                           json::optionalString(data, "logo_png_b64")};
}

}  // namespace vireo::answers
