#pragma once

#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

#include "core/platform/firewall.h"
#include "core/utils/thread_answers.h"

namespace vireo {

// Asks the firewall of this computer whether other computers reach the port
// the agent serves, and asks Windows to allow it; each on a thread of its
// own: reading the rules can take a while, and the consent prompt waits
// for a person.
class FirewallCheck final : public QObject {
    Q_OBJECT

public:
    using Reader = std::function<std::optional<FirewallFacts>()>;
    // Runs the allowing program elevated and waits for it.
    using Elevation = std::function<FirewallElevationFacts(int port)>;

    // How long the elevated run may take, consent prompt included.
    static constexpr std::chrono::milliseconds kAllowWait{180000};

    static Elevation systemElevation();

    explicit FirewallCheck(Reader reader = &readFirewall, Elevation elevation = systemElevation(),
                           QString program = firewallProgramPath(), QObject* parent = nullptr);
    // What is still being asked is left to end on its own; its answer goes nowhere.
    ~FirewallCheck() override;

    // checked() follows, for the port asked last.
    void check(int port);
    // One request at a time; allowEnded() follows.
    void allow(int port);
    bool isAllowing() const { return m_allowing; }

Q_SIGNALS:
    void checked(int port, vireo::FirewallReach reach);
    void allowEnded(int port, vireo::FirewallAllowOutcome outcome);

private:
    Reader m_reader;
    Elevation m_elevation;
    QString m_program;
    bool m_asking = false;
    bool m_allowing = false;
    bool m_askAgain = false;
    std::optional<int> m_pendingPort;
    ThreadAnswers m_answers;
};

}  // namespace vireo
