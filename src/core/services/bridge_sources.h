#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace vireo {

// A network given as an address and a prefix length ("192.168.1.0/24"; a
// bare address is that one host).
struct Subnet {
    QHostAddress network;
    int prefixLength = 32;
    bool operator==(const Subnet&) const = default;
};

struct ParsedSubnets {
    QList<Subnet> subnets;
    QStringList invalid;  // the entries that are neither
};

// A list of addresses and subnets separated by commas, semicolons or spaces.
ParsedSubnets parseSubnets(const QString& text);

// The IPv4 networks of this computer's interfaces that are up, loopback left
// out: the devices of the shop's own network.
QList<Subnet> upInterfaceSubnets();

// Who may print through the shared printer: the port is open to whatever
// reaches the computer, and a connection can print, open the cash drawer or
// change the printer's stored settings. By default this computer itself and
// the networks its interfaces are on; a technician may add others (a routed
// network) in the installation settings.
struct BridgeSources {
    bool loopback = true;
    QList<Subnet> extra;
    std::function<QList<Subnet>()> localSubnets = upInterfaceSubnets;
};

bool sourceAllowed(const QHostAddress& peer, bool loopback, const QList<Subnet>& local, const QList<Subnet>& extra);

}  // namespace vireo
