#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace vireo {

// The Windows firewall's profiles (NET_FW_PROFILE2_*): each connected
// network is of one of them, and a rule applies to some of them.
inline constexpr std::uint32_t kFirewallDomain = 0x1;
inline constexpr std::uint32_t kFirewallPrivate = 0x2;
inline constexpr std::uint32_t kFirewallPublic = 0x4;
// NET_FW_IP_PROTOCOL_*.
inline constexpr int kFirewallTcp = 6;
inline constexpr int kFirewallAnyProtocol = 256;

// One rule of the Windows firewall as INetFwRule gives it. Plain values, so
// that the decision is tested on any system.
struct FirewallRuleFacts {
    bool enabled = true;
    bool inbound = true;
    bool allow = true;
    int protocol = kFirewallAnyProtocol;
    // "*", "9100", "80,9100-9200"; the words of special rules ("RPC", "IPHTTPS"…) never match.
    QString localPorts = QStringLiteral("*");
    // The program the rule is limited to (a full path); empty for any program.
    QString application;
    // A rule limited to a service applies to that service's process only.
    QString service;
    std::uint32_t profiles = kFirewallDomain | kFirewallPrivate | kFirewallPublic;
};

// One profile of the networks this computer is connected to now.
struct FirewallProfileFacts {
    std::uint32_t type = kFirewallPrivate;
    bool enabled = true;
    // "Block all incoming connections": even an allowed program gets nothing.
    bool blockAllInbound = false;
    // What is done with a connection no rule speaks of (Windows blocks it).
    bool defaultInboundAllows = false;
};

struct FirewallFacts {
    // The profiles of the connected networks (INetFwPolicy2::CurrentProfileTypes).
    std::vector<FirewallProfileFacts> current;
    std::vector<FirewallRuleFacts> rules;
};

// Whether other computers of the network reach a program listening on a
// port, as far as the firewall of this computer decides it.
enum class FirewallReach {
    reachable,
    // A rule blocks the program or the port (Windows makes such rules by
    // itself when a program first listens and nobody allowed it).
    blockedByRule,
    // No rule allows it, and what no rule allows is blocked.
    notAllowed,
    // The network's profile blocks every incoming connection.
    blockAllInbound,
    // The only networks are public ones, which are blocking it: an allowing
    // rule for private networks does not help there.
    publicNetwork,
    // The firewall could not be read, or no network is connected.
    unknown,
};

// The stable name of `reach`, for the status's JSON and the log.
const char* firewallReachName(FirewallReach reach);

// Whether a rule's program is `program` (Windows paths: any case, either slash).
bool firewallSameProgram(const QString& left, const QString& right);

// Whether a rule's local ports ("*", "9100", "80,9000-9200") take `port`.
bool firewallPortsMatch(const QString& ports, int port);

// What the firewall does with an incoming TCP connection to `port` for
// `program` (its full path). A block rule wins over an allowing one, as in
// Windows. With several networks connected, reaching one is enough; the
// reason given otherwise is that of a domain or private network when there
// is one.
FirewallReach firewallReachOf(const std::optional<FirewallFacts>& facts, const QString& program,
                              int port);

// Whether this system has a firewall the agent can ask and change (Windows).
bool firewallIsAskable();

// The firewall of this computer, read without elevation; none when it
// could not be read (the service stopped, an interface missing).
std::optional<FirewallFacts> readFirewall();

// The agent's own program, as a firewall rule names it.
QString firewallProgramPath();

// The rule that lets other computers of the shop reach the shared printer:
// inbound TCP on `port` for this program, private and domain networks, from
// the local subnet only. Its name, so that adding it twice replaces it.
QString firewallRuleName(int port);

// Run elevated: removes the inbound rules that block this program (those
// Windows made when it first listened) and adds the rule above. Empty on
// success, otherwise why not.
QString applyFirewallAllow(int port);

// How asking Windows to run `--firewall-allow` elevated ended.
enum class FirewallAllowOutcome {
    allowed,
    // The operator (or whoever was asked for an administrator's consent) said no.
    declined,
    failed,
};

// What the platform said of the elevated run: whether it started (and if
// not, the system's error code), and the exit code once it ended (none when
// it did not end in time or could not be read).
struct FirewallElevationFacts {
    bool started = false;
    std::uint32_t startError = 0;
    std::optional<std::uint32_t> exitCode;
};

// ERROR_CANCELLED: the consent prompt was refused.
inline constexpr std::uint32_t kElevationCancelled = 1223;

FirewallAllowOutcome firewallAllowOutcomeOf(const FirewallElevationFacts& facts);

// Starts this program elevated with `--firewall-allow port` (Windows asks
// for consent) and waits for it, up to `waitMs`. Blocks: not for the
// interface thread.
FirewallElevationFacts runFirewallAllowElevated(int port, std::uint32_t waitMs);

}  // namespace vireo
