/*
 * Maps each session status to the exact spelling of its enumerator through one stateless switch.
 */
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
    // Only a value outside the seven enumerators, such as 7 cast to the type, gets here and yields
    // a null string.
    return {};
}

}  // namespace vireo
