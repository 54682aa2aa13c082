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

// One immutable snapshot of the session. What the agent has printed is not
// part of it: that is the ActivityFeed's.
struct SessionState {
    SessionStatus status = SessionStatus::bootstrapping;
    std::optional<AgentCredential> credential;
    std::optional<HardwareConfig> config;
    std::optional<QString> errorMessage;
    // The server no longer knew this computer and its pairing was forgotten;
    // the pairing form says so until the next pairing starts.
    bool agentForgotten = false;
    // While the configuration cannot be loaded: when the next automatic
    // attempt is due.
    std::optional<QDateTime> nextRetryAt;

    // Absent fields leave the value unchanged, so credential and config can
    // only be dropped by building a fresh state. The clear flags win over a
    // value given in the same change.
    struct Changes {
        std::optional<SessionStatus> status = std::nullopt;
        std::optional<AgentCredential> credential = std::nullopt;
        std::optional<HardwareConfig> config = std::nullopt;
        std::optional<QString> errorMessage = std::nullopt;
        std::optional<bool> agentForgotten = std::nullopt;
        std::optional<QDateTime> nextRetryAt = std::nullopt;
        bool clearError = false;
        bool clearNextRetry = false;
    };
    SessionState copyWith(Changes changes) const;

    bool operator==(const SessionState&) const = default;
};

}  // namespace vireo
