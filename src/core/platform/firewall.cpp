/*
 * Decides from plain facts, gathered beforehand, whether the firewall lets an incoming TCP
 * connection reach a program's port. firewallReachOf puts the connected profiles to reachIn, which
 * filters the rules through applies, and that in turn compares program paths and port lists. The
 * other functions name results, judge how an elevated run ended and name the agent's rule. Nothing
 * here asks the system or keeps state, so equal facts give equal answers.
 */
#include "core/platform/firewall.h"

#include <algorithm>

namespace vireo {

namespace {

// Leaves `into` untouched on failure. Words such as "RPC" and numbers above 65535 fail, so a port
// entry made of them matches nothing.
bool portNumber(const QString& text, int& into) {
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok || value < 0 || value > 65535) return false;
    into = value;
    return true;
}

bool applies(const FirewallRuleFacts& rule, std::uint32_t profile, const QString& program,
             int port) {
    // Profiles are bits: a rule for domain and private networks (0x3) skips a public one (0x4),
    // since the two share no bit.
    if (!rule.enabled || !rule.inbound || (rule.profiles & profile) == 0) return false;
    if (rule.protocol != kFirewallTcp && rule.protocol != kFirewallAnyProtocol) return false;
    // A rule of a service ("*" is every service) speaks of no ordinary program.
    if (!rule.service.isEmpty()) return false;
    if (!rule.application.isEmpty() && !firewallSameProgram(rule.application, program))
        return false;
    return firewallPortsMatch(rule.localPorts, port);
}

FirewallReach reachIn(const FirewallFacts& facts, const FirewallProfileFacts& profile,
                      const QString& program, int port) {
    // The order decides: a profile that is off lets everything in even with blockAllInbound set,
    // and that flag in turn beats any allowing rule.
    if (!profile.enabled) return FirewallReach::reachable;
    if (profile.blockAllInbound) return FirewallReach::blockAllInbound;
    const auto appliesHere = [&](const FirewallRuleFacts& rule) {
        return applies(rule, profile.type, program, port);
    };
    const auto blocks = [&](const FirewallRuleFacts& rule) {
        return !rule.allow && appliesHere(rule);
    };
    const auto allows = [&](const FirewallRuleFacts& rule) {
        return rule.allow && appliesHere(rule);
    };
    if (std::any_of(facts.rules.begin(), facts.rules.end(), blocks))
        return FirewallReach::blockedByRule;
    if (std::any_of(facts.rules.begin(), facts.rules.end(), allows))
        return FirewallReach::reachable;
    return profile.defaultInboundAllows ? FirewallReach::reachable : FirewallReach::notAllowed;
}

}  // namespace

bool firewallSameProgram(const QString& left, const QString& right) {
    // Windows paths: either slash, any case.
    const auto plain = [](QString path) {
        return path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    };
    return plain(left).compare(plain(right), Qt::CaseInsensitive) == 0;
}

const char* firewallReachName(FirewallReach reach) {
    switch (reach) {
        case FirewallReach::reachable:
            return "reachable";
        case FirewallReach::blockedByRule:
            return "blocked_by_rule";
        case FirewallReach::notAllowed:
            return "not_allowed";
        case FirewallReach::blockAllInbound:
            return "block_all_inbound";
        case FirewallReach::publicNetwork:
            return "public_network";
        case FirewallReach::unknown:
            return "unknown";
    }
    return "unknown";
}

bool firewallPortsMatch(const QString& ports, int port) {
    const QString all = ports.trimmed();
    if (all.isEmpty() || all == QLatin1String("*")) return true;
    const QStringList entries = all.split(QLatin1Char(','));
    return std::any_of(entries.begin(), entries.end(), [port](const QString& entry) {
        // For "80,9100-9200" and port 9150, "80" is not equal and the second entry splits into
        // 9100 and 9200, which enclose the port. A half-open "9100-" matches nothing, as its empty
        // half is no number.
        const qsizetype dash = entry.indexOf(QLatin1Char('-'));
        int low = 0;
        int high = 0;
        if (dash < 0) return portNumber(entry, low) && low == port;
        return portNumber(entry.left(dash), low) && portNumber(entry.mid(dash + 1), high) &&
               low <= port && port <= high;
    });
}

FirewallReach firewallReachOf(const std::optional<FirewallFacts>& facts, const QString& program,
                              int port) {
    if (!facts || facts->current.empty()) return FirewallReach::unknown;
    const auto reaches = [&](const FirewallProfileFacts& profile) {
        return reachIn(*facts, profile, program, port) == FirewallReach::reachable;
    };
    if (std::any_of(facts->current.begin(), facts->current.end(), reaches))
        return FirewallReach::reachable;
    // The shop's own network is a domain or a private one; a rule for those
    // is what the operator can add.
    for (const std::uint32_t type : {kFirewallDomain, kFirewallPrivate}) {
        // No profile is reachable by now, so this yields a reason. With a private network blocked
        // by a rule and a public one also closed, the answer is blockedByRule from the private
        // one.
        for (const FirewallProfileFacts& profile : facts->current) {
            if (profile.type == type) return reachIn(*facts, profile, program, port);
        }
    }
    return FirewallReach::publicNetwork;
}

FirewallAllowOutcome firewallAllowOutcomeOf(const FirewallElevationFacts& facts) {
    if (!facts.started) {
        return facts.startError == kElevationCancelled ? FirewallAllowOutcome::declined
                                                       : FirewallAllowOutcome::failed;
    }
    // A missing exit code counts as failed, so a run that outlasted the wait is not reported as
    // allowed.
    return facts.exitCode && *facts.exitCode == 0 ? FirewallAllowOutcome::allowed
                                                  : FirewallAllowOutcome::failed;
}

// applyFirewallAllow finds, removes and reads back its rule by this exact text; with other
// wording, rules added under the old name would stay.
QString firewallRuleName(int port) {
    return QStringLiteral("Vireo: impresora compartida (TCP %1)").arg(port);
}

}  // namespace vireo
