#include "core/platform/firewall.h"

#include <QCoreApplication>

namespace vireo {

// The firewalls of Linux desktops (nftables, firewalld, ufw) have no
// per-program rules to ask of without privileges: the agent does not guess.
bool firewallIsAskable() {
    return false;
}

std::optional<FirewallFacts> readFirewall() {
    return std::nullopt;
}

QString firewallProgramPath() {
    return QCoreApplication::applicationFilePath();
}

QString applyFirewallAllow(int) {
    return QStringLiteral("solo el firewall de Windows se configura desde el agente");
}

FirewallElevationFacts runFirewallAllowElevated(int, std::uint32_t) {
    return {};
}

}  // namespace vireo
