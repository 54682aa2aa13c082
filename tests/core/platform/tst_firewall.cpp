/*
 * Checks the pure decisions behind the firewall check: whether a rule's port list covers a port,
 * whether a program can be reached given a set of firewall facts, and what an attempt to add a
 * rule under elevation came to. The facts are built in memory, so no test reads or changes the
 * machine's real firewall. Small helpers build an ordinary network profile or a broad rule, and
 * table rows change the detail under test. Qt Test runs each check once per row of the _data slot
 * that shares its name.
 */
#include <QTest>

#include "core/platform/firewall.h"

using namespace vireo;

// Lets addColumn and QFETCH carry these types. The macro specialises a Qt template, so it stays
// outside any namespace and spells the names in full.
Q_DECLARE_METATYPE(vireo::FirewallFacts)
Q_DECLARE_METATYPE(vireo::FirewallReach)
Q_DECLARE_METATYPE(vireo::FirewallElevationFacts)
Q_DECLARE_METATYPE(vireo::FirewallAllowOutcome)

namespace {

const QString kAgent = QStringLiteral("C:\\Users\\caja\\AppData\\Local\\Programs\\Vireo\\vireo-agent.exe");

// The firewall is on, does not block everything incoming and does not let unmatched traffic in, so
// with this profile the outcome rests on the rules alone.
FirewallProfileFacts profile(std::uint32_t type) { return FirewallProfileFacts{type, true, false, false}; }

// The defaults make the broadest TCP rule: the agent's path, any port, all three profiles. Enabled
// state, direction and service keep the struct's own defaults, and rows expecting reachable rely
// on those describing an active inbound rule tied to no service.
FirewallRuleFacts rule(bool allow, QString application = kAgent, QString ports = QStringLiteral("*"),
                       int protocol = kFirewallTcp,
                       std::uint32_t profiles = kFirewallDomain | kFirewallPrivate | kFirewallPublic) {
    FirewallRuleFacts facts;
    facts.allow = allow;
    facts.application = std::move(application);
    facts.localPorts = std::move(ports);
    facts.protocol = protocol;
    facts.profiles = profiles;
    return facts;
}

// A rule that is the same as `base` but for one thing.
template <typename Edit>
FirewallRuleFacts but(FirewallRuleFacts base, Edit edit) {
    // The rule arrives by value, so the edit touches a copy and the shared rules in the table stay
    // intact for later rows.
    edit(base);
    return base;
}

FirewallFacts on(std::vector<FirewallProfileFacts> current, std::vector<FirewallRuleFacts> rules) {
    return FirewallFacts{std::move(current), std::move(rules)};
}

}  // namespace

class TestFirewall final : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void portsMatch_data() {
        QTest::addColumn<QString>("ports");
        QTest::addColumn<bool>("matches");
        QTest::newRow("any") << QStringLiteral("*") << true;
        QTest::newRow("empty is any") << QString() << true;
        QTest::newRow("the port") << QStringLiteral("9100") << true;
        QTest::newRow("another port") << QStringLiteral("9101") << false;
        // The space after the first comma must not stop the later entries from being read.
        QTest::newRow("in a list") << QStringLiteral("80, 443,9100") << true;
        QTest::newRow("in a range") << QStringLiteral("9000-9200") << true;
        // Both ends of a range belong to it, so 9100-9100 covers exactly one port.
        QTest::newRow("range edge") << QStringLiteral("9100-9100") << true;
        QTest::newRow("outside a range") << QStringLiteral("9101-9200") << false;
        QTest::newRow("a word of a special rule") << QStringLiteral("RPC-EPMap") << false;
        // A missing upper end makes the range match nothing; it is not read as open-ended, though
        // 9100 lies above 9000.
        QTest::newRow("a broken range") << QStringLiteral("9000-") << false;
    }
    void portsMatch() {
        QFETCH(QString, ports);
        QFETCH(bool, matches);
        QCOMPARE(firewallPortsMatch(ports, 9100), matches);
    }

    // The firewall as Windows applies it: a block wins over an allowing rule,
    // only enabled inbound TCP rules for this program (or any program) and
    // this port count, and a network's own settings come first.
    void reach_data() {
        QTest::addColumn<FirewallFacts>("facts");
        QTest::addColumn<FirewallReach>("reach");
        const auto privateNet = std::vector{profile(kFirewallPrivate)};
        // The allowing rule names only port 9100, while the block below covers any port; both
        // apply to all three profiles unless a row narrows them.
        const FirewallRuleFacts allowed = rule(true, kAgent, QStringLiteral("9100"));
        const FirewallRuleFacts blocked = rule(false);

        QTest::newRow("nothing allows it") << on(privateNet, {}) << FirewallReach::notAllowed;
        QTest::newRow("a rule for the agent and the port") << on(privateNet, {allowed}) << FirewallReach::reachable;
        QTest::newRow("the same path, other case and slashes")
            << on(privateNet, {rule(true, QStringLiteral("c:/users/CAJA/appdata/local/programs/vireo/VIREO-AGENT.EXE"))})
            << FirewallReach::reachable;
        // An empty application means the rule applies to any program.
        QTest::newRow("a rule for the port, any program")
            << on(privateNet, {rule(true, QString(), QStringLiteral("9100"))}) << FirewallReach::reachable;
        QTest::newRow("a rule for another program")
            << on(privateNet, {rule(true, QStringLiteral("C:\\Otro\\otro.exe"))}) << FirewallReach::notAllowed;
        QTest::newRow("a rule for another port")
            << on(privateNet, {rule(true, kAgent, QStringLiteral("80"))}) << FirewallReach::notAllowed;
        // 17 is the IP protocol number of UDP; program and port match, so the protocol alone rules
        // it out.
        QTest::newRow("a UDP rule") << on(privateNet, {rule(true, kAgent, QStringLiteral("9100"), 17)})
                                    << FirewallReach::notAllowed;
        QTest::newRow("any protocol") << on(privateNet, {rule(true, kAgent, QStringLiteral("*"), kFirewallAnyProtocol)})
                                      << FirewallReach::reachable;
        QTest::newRow("a disabled rule")
            << on(privateNet, {but(allowed, [](FirewallRuleFacts& r) { r.enabled = false; })})
            << FirewallReach::notAllowed;
        QTest::newRow("an outbound rule")
            << on(privateNet, {but(allowed, [](FirewallRuleFacts& r) { r.inbound = false; })})
            << FirewallReach::notAllowed;
        QTest::newRow("a rule of a service")
            << on(privateNet, {but(allowed, [](FirewallRuleFacts& r) { r.service = QStringLiteral("Spooler"); })})
            << FirewallReach::notAllowed;
        QTest::newRow("a rule for public networks only")
            << on(privateNet, {but(allowed, [](FirewallRuleFacts& r) { r.profiles = kFirewallPublic; })})
            << FirewallReach::notAllowed;
        // The allowing rule comes first in the list and names the exact port, yet the block still
        // decides.
        QTest::newRow("the block Windows made, and an allowing rule")
            << on(privateNet, {allowed, blocked}) << FirewallReach::blockedByRule;
        QTest::newRow("a disabled block") << on(privateNet, {allowed, but(blocked, [](FirewallRuleFacts& r) {
                                                                 r.enabled = false;
                                                             })})
                                          << FirewallReach::reachable;
        QTest::newRow("a block on public networks only, on a private one")
            << on(privateNet, {allowed, but(blocked, [](FirewallRuleFacts& r) { r.profiles = kFirewallPublic; })})
            << FirewallReach::reachable;
        // With the firewall off, rules are not consulted, so even a matching block leaves the
        // agent reachable.
        QTest::newRow("the firewall off") << on({FirewallProfileFacts{kFirewallPrivate, false, false, false}}, {blocked})
                                          << FirewallReach::reachable;
        // Blocking everything incoming outranks both the matching rule and the profile's allowing
        // default, which is also set here.
        QTest::newRow("block all incoming") << on({FirewallProfileFacts{kFirewallPrivate, true, true, true}}, {allowed})
                                            << FirewallReach::blockAllInbound;
        QTest::newRow("what no rule speaks of is allowed")
            << on({FirewallProfileFacts{kFirewallPrivate, true, false, true}}, {}) << FirewallReach::reachable;
        // Without a matching rule, a lone public network gives its own reason instead of
        // notAllowed.
        QTest::newRow("a public network only")
            << on({profile(kFirewallPublic)}, {but(allowed, [](FirewallRuleFacts& r) {
                      r.profiles = kFirewallPrivate | kFirewallDomain;
                  })})
            << FirewallReach::publicNetwork;
        QTest::newRow("a public network where the agent is allowed")
            << on({profile(kFirewallPublic)}, {allowed}) << FirewallReach::reachable;
        // One connected network that lets the agent in is enough; the public one does not spoil
        // the result.
        QTest::newRow("public and private, allowed on the private one")
            << on({profile(kFirewallPrivate), profile(kFirewallPublic)},
                  {but(allowed, [](FirewallRuleFacts& r) { r.profiles = kFirewallPrivate; })})
            << FirewallReach::reachable;
        // The public network is listed first, yet the private one's reason is reported, so the
        // choice does not follow list order.
        QTest::newRow("public and private, blocked on both: the private one's reason")
            << on({profile(kFirewallPublic), profile(kFirewallPrivate)}, {blocked}) << FirewallReach::blockedByRule;
        // The private network alone would give notAllowed; the domain's reason takes precedence.
        QTest::newRow("domain and private: the domain's reason first")
            << on({FirewallProfileFacts{kFirewallDomain, true, true, false}, profile(kFirewallPrivate)}, {})
            << FirewallReach::blockAllInbound;
        // With no current profile there is nothing to judge, so even a matching rule gives
        // unknown.
        QTest::newRow("no network connected") << on({}, {allowed}) << FirewallReach::unknown;
    }
    void reach() {
        QFETCH(FirewallFacts, facts);
        QFETCH(FirewallReach, reach);
        QCOMPARE(firewallReachOf(facts, kAgent, 9100), reach);
    }

    void aFirewallThatCouldNotBeReadIsUnknown() {
        // No facts at all differs from facts with an empty rule list, which gives notAllowed on a
        // private network.
        QCOMPARE(firewallReachOf(std::nullopt, kAgent, 9100), FirewallReach::unknown);
    }

    // Each row holds whether the elevated process started, the error if it did not, and its exit
    // code, which is empty when none was obtained.
    void allowOutcome_data() {
        QTest::addColumn<FirewallElevationFacts>("facts");
        QTest::addColumn<FirewallAllowOutcome>("outcome");
        QTest::newRow("ran and ended well") << FirewallElevationFacts{true, 0, 0u} << FirewallAllowOutcome::allowed;
        QTest::newRow("ran and failed") << FirewallElevationFacts{true, 0, 1u} << FirewallAllowOutcome::failed;
        // A process that started but gave no exit code counts as failed, since nothing shows the
        // rule was added.
        QTest::newRow("did not end in time") << FirewallElevationFacts{true, 0, std::nullopt}
                                             << FirewallAllowOutcome::failed;
        QTest::newRow("consent refused") << FirewallElevationFacts{false, kElevationCancelled, std::nullopt}
                                         << FirewallAllowOutcome::declined;
        // Any start error other than the cancelled one is a failure; only a refused consent counts
        // as declined.
        QTest::newRow("could not start") << FirewallElevationFacts{false, 2, std::nullopt}
                                         << FirewallAllowOutcome::failed;
    }
    void allowOutcome() {
        QFETCH(FirewallElevationFacts, facts);
        QFETCH(FirewallAllowOutcome, outcome);
        QCOMPARE(firewallAllowOutcomeOf(facts), outcome);
    }
};

// Runs with a core application object, so no display is needed. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestFirewall)
#include "tst_firewall.moc"
