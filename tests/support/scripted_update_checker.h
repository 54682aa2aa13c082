#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/services/update_checker.h"
#include "core/utils/latch.h"

namespace vireo::test {

inline UpdateInfo offeredUpdate(const QString& version, bool mandatory = false, const QString& notes = {}) {
    UpdateInfo info;
    info.version = version;
    info.url = QStringLiteral("https://updates.example/setup.exe");
    info.sha256 = QStringLiteral("ab");
    info.mandatory = mandatory;
    info.notes = notes;
    return info;
}

// Answers the update controller from a script: a finding, nothing or a
// failure for checks; for the installation, progress steps and then a
// failure of the download, or the wait the controller asks for before the
// installer starts and then a start or a declined elevation. With `hold` set
// the download stays open until the test reports progress and releases it;
// with `checkHeld`, a check answers only once the test fires that latch (a
// slow update server).
class ScriptedUpdateChecker final : public UpdateChecker {
public:
    enum class Outcome { found, nothing, fails, verificationFails, elevationDeclined };

    ScriptedUpdateChecker() : UpdateChecker({}, QStringLiteral("1.4.2"), {}) {}

    Outcome check = Outcome::nothing;
    UpdateInfo finding = offeredUpdate(QStringLiteral("1.5.0"));
    Outcome install = Outcome::nothing;
    std::vector<double> steps;
    bool hold = false;
    std::shared_ptr<Latch> checkHeld;
    mutable int checks = 0;
    mutable std::vector<UpdateInfo> installed;  // downloads asked for
    mutable int started = 0;                    // installers started

    // While held: report a fraction, or let the installation end.
    void report(double fraction) const {
        if (m_progress) m_progress(fraction);
    }
    void release(Outcome outcome) {
        install = outcome;
        if (m_gate) m_gate->fire();
    }

    QCoro::Task<std::optional<UpdateInfo>> checkForUpdate() const override {
        if (checkHeld) {
            const std::shared_ptr<Latch> held = checkHeld;
            co_await held->wait();
        }
        ++checks;
        if (check == Outcome::fails) {
            throw UpdateError(QStringLiteral("el servidor de actualizaciones respondió HTTP 503"));
        }
        if (check == Outcome::found) co_return finding;
        co_return std::nullopt;
    }

    QCoro::Task<void> downloadAndInstall(UpdateInfo info, std::function<void(double)> onProgress,
                                         BeforeStart beforeStart) const override {
        installed.push_back(info);
        for (double step : steps) onProgress(step);
        if (hold) {
            m_progress = onProgress;
            m_gate = std::make_unique<Latch>();
            co_await m_gate->wait();
            m_progress = {};
        }
        if (install == Outcome::verificationFails) throw UpdateVerificationException(QStringLiteral("sha256"));
        if (install == Outcome::fails) throw UpdateError(QStringLiteral("no se pudo escribir el instalador"));
        if (beforeStart) co_await beforeStart();
        if (install == Outcome::elevationDeclined) {
            throw UpdateInstallBlocked(QStringLiteral("no se concedieron los permisos que pide el instalador"));
        }
        ++started;
    }

private:
    mutable std::function<void(double)> m_progress;
    mutable std::unique_ptr<Latch> m_gate;
};

}  // namespace vireo::test
