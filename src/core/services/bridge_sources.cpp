/*
 * Decides whether a peer may connect by matching its address against lists of subnets.
 * parseSubnets builds such a list from typed text and upInterfaceSubnets from the running network
 * interfaces; sourceAllowed accepts a peer found in either list it is given, or a loopback peer
 * when that is enabled.
 */
#include "core/services/bridge_sources.h"

#include <QNetworkAddressEntry>
#include <QNetworkInterface>
#include <QRegularExpression>

namespace vireo {

ParsedSubnets parseSubnets(const QString& text) {
    ParsedSubnets parsed;
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    for (const QString& entry : text.split(separators, Qt::SkipEmptyParts)) {
        const qsizetype slash = entry.indexOf(QLatin1Char('/'));
        const QString address = slash < 0 ? entry : entry.left(slash);
        QHostAddress network;
        bool prefixRead = true;
        const int prefix = slash < 0 ? 32 : entry.mid(slash + 1).toInt(&prefixRead);
        // IPv4 only: the shared port listens on IPv4.
        if (!network.setAddress(address) || network.protocol() != QAbstractSocket::IPv4Protocol || !prefixRead ||
            prefix < 0 || prefix > 32) {
            parsed.invalid.append(entry);
            continue;
        }
        parsed.subnets.append({network, prefix});
    }
    return parsed;
}

QList<Subnet> upInterfaceSubnets() {
    QList<Subnet> subnets;
    for (const QNetworkInterface& interface : QNetworkInterface::allInterfaces()) {
        const auto flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning) ||
            flags.testFlag(QNetworkInterface::IsLoopBack)) {
            continue;
        }
        for (const QNetworkAddressEntry& entry : interface.addressEntries()) {
            // Qt reports a prefix length of -1 when the netmask is unknown.
            if (entry.ip().protocol() != QAbstractSocket::IPv4Protocol || entry.prefixLength() < 0) continue;
            subnets.append({entry.ip(), entry.prefixLength()});
        }
    }
    return subnets;
}

bool sourceAllowed(const QHostAddress& peer, bool loopback, const QList<Subnet>& local, const QList<Subnet>& extra) {
    // A null address is refused before any rule is tried.
    if (peer.isNull()) return false;
    if (loopback && peer.isLoopback()) return true;
    for (const QList<Subnet>* list : {&local, &extra}) {
        for (const Subnet& subnet : *list) {
            if (peer.isInSubnet(subnet.network, subnet.prefixLength)) return true;
        }
    }
    return false;
}

}  // namespace vireo
