/*
 * Converts the pairing result to and from JSON with the same six keys both ways, so what toJson
 * writes fromJson can read back.
 */
#include "core/models/agent_credential.h"

namespace vireo {

// The first missing or mistyped key throws, so a caller never receives a half-filled credential.
AgentCredential AgentCredential::fromJson(const Json& json) {
    AgentCredential c;
    c.token = json::requireString(json, "token");
    c.agentId = json::requireInt(json, "agent_id");
    c.agentName = json::requireString(json, "agent_name");
    c.centerId = json::requireInt(json, "center_id");
    c.centerName = json::requireString(json, "center_name");
    c.origin = json::requireString(json, "origin");
    return c;
}

Json AgentCredential::toJson() const {
    Json json = Json::object();
    json["token"] = token.toStdString();
    json["agent_id"] = agentId;
    json["agent_name"] = agentName.toStdString();
    json["center_id"] = centerId;
    json["center_name"] = centerName.toStdString();
    json["origin"] = origin.toStdString();
    return json;
}

}  // namespace vireo
