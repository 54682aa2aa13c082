#include "app/config_write.h"

#include <memory>
#include <optional>

#include "app/busy_controller.h"
#include "app/session_controller.h"
#include "core/network/api_exception.h"
#include "core/services/app_logger.h"

namespace vireo {

namespace {

struct Run {
    SessionController& session;
    AppLogger& logger;
    QString tag;
    QString baseEtag;
    ConfigWrite::Write write;
    ConfigWrite::Lines lines;
};

QCoro::Task<ConfigWriteResult> writeAndReload(std::shared_ptr<const Run> run) {
    std::optional<QString> refusal;
    bool conflict = false;
    try {
        // Held for the whole write: an unpairing meanwhile drops the
        // session's own reference.
        const std::shared_ptr<HardwareRepository> repository = run->session.repository();
        co_await run->write(*repository, run->baseEtag);
    } catch (const ApiException& e) {
        conflict = e.isGenerationConflict();
        if (!conflict) refusal = e.message();
    } catch (const VireoError& e) {
        refusal = e.message();  // no session to write with
    }
    ConfigWriteResult result;
    if (conflict) {
        result.outcome = ConfigWriteResult::Outcome::conflict;
    } else if (refusal) {
        run->logger.warn(run->tag, run->lines.failed + QStringLiteral(": ") + *refusal);
        co_return ConfigWriteResult{ConfigWriteResult::Outcome::refused, *refusal};
    } else {
        run->logger.info(run->tag, run->lines.saved);
    }
    try {
        co_await run->session.reloadConfig();
    } catch (const VireoError& e) {
        // The change is stored (or was refused as a conflict) either way;
        // the session says why its configuration could not be fetched.
        run->logger.warn(run->tag, QStringLiteral("no se pudo recargar la configuración: ") + e.message());
    }
    co_return result;
}

}  // namespace

ConfigWrite::ConfigWrite(SessionController& session, BusyController& busy, AppLogger& logger, QString logTag)
    : m_session(session), m_busy(busy), m_logger(logger), m_tag(std::move(logTag)) {}

QCoro::Task<ConfigWriteResult> ConfigWrite::run(QString baseEtag, Write write, Lines lines) const {
    auto run = std::make_shared<const Run>(
        Run{m_session, m_logger, m_tag, std::move(baseEtag), std::move(write), std::move(lines)});
    return m_busy.busy(writeAndReload(std::move(run)));
}

}  // namespace vireo
