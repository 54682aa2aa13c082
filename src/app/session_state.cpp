#include "app/session_state.h"

namespace vireo {

QString sessionStatusName(SessionStatus status) {
    switch (status) {
        case SessionStatus::bootstrapping: return QStringLiteral("bootstrapping");
        case SessionStatus::unauthenticated: return QStringLiteral("unauthenticated");
        case SessionStatus::pairing: return QStringLiteral("pairing");
        case SessionStatus::pairError: return QStringLiteral("pairError");
        case SessionStatus::loadingConfig: return QStringLiteral("loadingConfig");
        case SessionStatus::configError: return QStringLiteral("configError");
        case SessionStatus::ready: return QStringLiteral("ready");
    }
    return {};
}

SessionState SessionState::copyWith(Changes changes) const {
    SessionState next = *this;
    if (changes.status) next.status = *changes.status;
    if (changes.credential) next.credential = std::move(changes.credential);
    if (changes.config) next.config = std::move(changes.config);
    if (changes.clearError) {
        next.errorMessage.reset();
    } else if (changes.errorMessage) {
        next.errorMessage = std::move(changes.errorMessage);
    }
    if (changes.agentForgotten) next.agentForgotten = *changes.agentForgotten;
    if (changes.clearNextRetry) {
        next.nextRetryAt.reset();
    } else if (changes.nextRetryAt) {
        next.nextRetryAt = std::move(changes.nextRetryAt);
    }
    return next;
}

}  // namespace vireo
