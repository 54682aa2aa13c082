#include "core/services/firewall_check.h"

#include <QMetaObject>

#include <mutex>
#include <thread>
#include <utility>

namespace vireo {

struct FirewallCheck::Shared {
    std::mutex mutex;
    FirewallCheck* receiver = nullptr;  // cleared, under the mutex, before it is deleted
    bool asking = false;
    Reader reader;
    Elevation elevation;

    // Runs `work` on a thread of its own and hands its result to `deliver`
    // on the receiver's thread, while the receiver exists.
    template <typename Work, typename Deliver>
    static void offThread(const std::shared_ptr<Shared>& shared, Work work, Deliver deliver) {
        std::thread([shared, work = std::move(work), deliver = std::move(deliver)] {
            auto result = work(*shared);
            const std::lock_guard lock(shared->mutex);
            // Posted while the receiver is known to exist; Qt drops what is
            // still pending for an object once it is deleted.
            if (shared->receiver == nullptr) return;
            FirewallCheck* receiver = shared->receiver;
            QMetaObject::invokeMethod(
                receiver, [receiver, deliver, result] { deliver(*receiver, result); },
                Qt::QueuedConnection);
        }).detach();
    }
};

FirewallCheck::Elevation FirewallCheck::systemElevation() {
    return
        [](int port) { return runFirewallAllowElevated(port, std::uint32_t(kAllowWait.count())); };
}

FirewallCheck::FirewallCheck(Reader reader, Elevation elevation, QString program, QObject* parent)
    : QObject(parent), m_shared(std::make_shared<Shared>()), m_program(std::move(program)) {
    m_shared->receiver = this;
    m_shared->reader = std::move(reader);
    m_shared->elevation = std::move(elevation);
}

FirewallCheck::~FirewallCheck() {
    const std::lock_guard lock(m_shared->mutex);
    m_shared->receiver = nullptr;
}

void FirewallCheck::check(int port) {
    m_pendingPort = port;
    {
        const std::lock_guard lock(m_shared->mutex);
        // A firewall still busy with the last question is not asked twice
        // at once: it is asked again once that answer is in, since the
        // rules may have changed in between (an allowing rule just added).
        if (m_shared->asking) {
            m_askAgain = true;
            return;
        }
        m_shared->asking = true;
    }
    Shared::offThread(
        m_shared,
        [](Shared& shared) {
            std::optional<FirewallFacts> facts;
            try {
                facts = shared.reader();
            } catch (...) {
                facts.reset();  // a layer that throws could not say
            }
            const std::lock_guard lock(shared.mutex);
            shared.asking = false;
            return facts;
        },
        [](FirewallCheck& self, const std::optional<FirewallFacts>& facts) {
            if (!self.m_pendingPort) return;
            const int asked = *std::exchange(self.m_pendingPort, std::nullopt);
            if (std::exchange(self.m_askAgain, false)) {
                self.check(asked);
                return;
            }
            Q_EMIT self.checked(asked, firewallReachOf(facts, self.m_program, asked));
        });
}

void FirewallCheck::allow(int port) {
    if (m_allowing) return;
    m_allowing = true;
    Shared::offThread(
        m_shared,
        [port](Shared& shared) {
            FirewallElevationFacts facts;
            try {
                facts = shared.elevation(port);
            } catch (...) {
                facts = {};
            }
            return firewallAllowOutcomeOf(facts);
        },
        [port](FirewallCheck& self, FirewallAllowOutcome outcome) {
            self.m_allowing = false;
            Q_EMIT self.allowEnded(port, outcome);
        });
}

}  // namespace vireo
