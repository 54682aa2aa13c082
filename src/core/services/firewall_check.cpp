#include "core/services/firewall_check.h"

#include <utility>

namespace vireo {

FirewallCheck::Elevation FirewallCheck::systemElevation() {
    return [](int port) { return runFirewallAllowElevated(port, std::uint32_t(kAllowWait.count())); };
}

FirewallCheck::FirewallCheck(Reader reader, Elevation elevation, QString program, QObject* parent)
    : QObject(parent),
      m_reader(std::move(reader)),
      m_elevation(std::move(elevation)),
      m_program(std::move(program)),
      m_answers(this) {}

FirewallCheck::~FirewallCheck() = default;

void FirewallCheck::check(int port) {
    m_pendingPort = port;
    // A firewall still busy with the last question is not asked twice at
    // once: it is asked again once that answer is in, since the rules may
    // have changed in between (an allowing rule just added).
    if (m_asking) {
        m_askAgain = true;
        return;
    }
    m_asking = true;
    m_answers.ask(
        [reader = m_reader]() -> std::optional<FirewallFacts> {
            try {
                return reader();
            } catch (...) {
                return std::nullopt;  // a layer that throws could not say
            }
        },
        [this](std::optional<FirewallFacts> facts) {
            m_asking = false;
            if (!m_pendingPort) return;
            const int asked = *std::exchange(m_pendingPort, std::nullopt);
            if (std::exchange(m_askAgain, false)) {
                check(asked);
                return;
            }
            Q_EMIT checked(asked, firewallReachOf(facts, m_program, asked));
        });
}

void FirewallCheck::allow(int port) {
    if (m_allowing) return;
    m_allowing = true;
    m_answers.ask(
        [elevation = m_elevation, port] {
            try {
                return firewallAllowOutcomeOf(elevation(port));
            } catch (...) {
                return FirewallAllowOutcome::failed;
            }
        },
        [this, port](FirewallAllowOutcome outcome) {
            m_allowing = false;
            Q_EMIT allowEnded(port, outcome);
        });
}

}  // namespace vireo
