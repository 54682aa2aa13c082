#pragma once

#include <QString>

#include "core/utils/json.h"

namespace vireo {

// The result of pairing: what the agent needs to talk to its centre's server.
struct AgentCredential {
    QString token;
    qint64 agentId = 0;
    QString agentName;
    qint64 centerId = 0;
    QString centerName;
    QString origin;

    // All six keys are required with their types; throws SchemaError.
    static AgentCredential fromJson(const Json& json);
    Json toJson() const;

    bool operator==(const AgentCredential&) const = default;
};

}  // namespace vireo
