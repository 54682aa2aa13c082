#pragma once

#include <QDateTime>
#include <QString>

#include <optional>

#include "core/models/agent_credential.h"
#include "core/models/hardware_config.h"

namespace vireo {

// In this order: screens compare statuses by position.
enum class SessionStatus { bootstrapping, unauthenticated, pairing, pairError, loadingConfig, configError, ready };
QString sessionStatusName(SessionStatus status);

// One snapshot of the session, a plain value. What the agent has printed is not
// part of it: that is the ActivityFeed's.
struct SessionState {
    SessionStatus status = SessionStatus::bootstrapping;
    std::optional<AgentCredential> credential;
    std::optional<HardwareConfig> config;
    std::optional<QString> errorMessage;
    // The server no longer knew this computer and its pairing was forgotten;
    // the pairing form says so until the next pairing starts.
    bool agentForgotten = false;
    // Then, where it was paired and under which name (never its code or
    // token): the form offers them again for the new pairing.
    std::optional<QString> forgottenOrigin;
    std::optional<QString> forgottenAgentName;
    // While the configuration cannot be loaded: when the next automatic
    // attempt is due.
    std::optional<QDateTime> nextRetryAt;

    bool operator==(const SessionState&) const = default;
};

}  // namespace vireo
