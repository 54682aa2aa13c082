/*
 * Decides whether a client may be served and words the verdict. The checks run in order and the
 * first one that applies gives the answer; admission is what is left.
 */
#include "core/platform/local_peer.h"

namespace vireo {

LocalPeerVerdict judgeLocalClient(const LocalPeer& agent, const std::optional<LocalPeer>& client) {
    // Two empty users would compare equal further down, so an unread identity on either side stops
    // here.
    if (!client || client->user.empty() || agent.user.empty()) return LocalPeerVerdict::unknown;
    // A remote logon of the same account has the same user: the network
    // check comes first.
    if (client->remote) return LocalPeerVerdict::remote;
    if (client->user != agent.user) return LocalPeerVerdict::otherUser;
    // Equal passes: an agent at 2 refuses 1 and admits 2 or 3.
    if (client->integrity < agent.integrity) return LocalPeerVerdict::lowerIntegrity;
    return LocalPeerVerdict::admitted;
}

QString describe(LocalPeerVerdict verdict) {
    switch (verdict) {
        case LocalPeerVerdict::admitted: return QStringLiteral("admitido");
        case LocalPeerVerdict::unknown: return QStringLiteral("no se pudo saber qué proceso es");
        case LocalPeerVerdict::remote: return QStringLiteral("llega desde otro equipo");
        case LocalPeerVerdict::otherUser: return QStringLiteral("es de otro usuario del equipo");
        case LocalPeerVerdict::lowerIntegrity:
            return QStringLiteral("es de este usuario pero con un nivel de integridad menor");
    }
    return {};
}

}  // namespace vireo
