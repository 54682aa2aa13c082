/*
 * Brings the agent's files from the roaming profile into this computer's own folder and tells the
 * log how that went. The work is in two steps because the log lives in the folder being settled:
 * settle() runs the move and fixes which folder appSupportDirectory() answers with, and report()
 * later turns the stored result into log lines. report() only reads what settle() left in the
 * members, so it has to come second.
 */
#include "app/agent_folder.h"

#include <QFileInfo>

#include "core/services/app_logger.h"
#include "core/utils/installation_settings.h"
#include "core/utils/paths.h"

namespace vireo {

namespace {

const QString kTag = QStringLiteral("AgentFolder");

}  // namespace

AgentFolder::AgentFolder() = default;
AgentFolder::~AgentFolder() = default;

void AgentFolder::settle() {
    // Read before the move and kept, since the override below can change what
    // appSupportDirectory() answers while report() still has to name the folder that was intended.
    m_target = appSupportDirectory();
    const QString& target = m_target;
    // On Windows the installation settings live in that same folder, put
    // there by the installer or a technician: they are not the agent's files.
    QStringList owned;
    const QFileInfo ini(InstallationSettings::defaultIniPath());
    // The ini is listed only when it sits directly in the target folder; kept anywhere else, the
    // list stays empty.
    if (QFileInfo(ini.absolutePath()) == QFileInfo(target)) owned << ini.fileName();
    m_move = std::make_unique<FolderMove>(roamingAppSupportDirectory(), target, owned);
    m_result = m_move->run();
    if (m_result.directory != target) overrideAppSupportDirectory(m_result.directory);
}

void AgentFolder::report(AppLogger& logger) const {
    const QString from = roamingAppSupportDirectory();
    const QString& to = m_target;
    switch (m_result.outcome) {
        case FolderMove::Outcome::nothingToMove: return;
        case FolderMove::Outcome::moved:
            logger.info(kTag, QStringLiteral("archivos del agente trasladados del perfil itinerante (%1) a la carpeta "
                                             "de este equipo (%2): %3 archivos")
                                  .arg(from, to)
                                  .arg(m_result.files));
            // Leaves the switch rather than returning, as the resumed case does, so that the check
            // after the switch can still log a leftover detail.
            break;
        case FolderMove::Outcome::resumed:
            logger.info(kTag, QStringLiteral("terminado el traslado de los archivos del agente de %1 a %2 que un "
                                             "arranque anterior dejó a medias")
                                  .arg(from, to));
            break;
        case FolderMove::Outcome::keptNew:
            if (m_result.setAsideTo.isEmpty()) {
                logger.warn(kTag, QStringLiteral("había archivos del agente en %1 y en %2: se usan los de %2; los de "
                                                 "%1 no se pudieron apartar (%3)")
                                      .arg(from, to, m_result.detail));
            } else {
                logger.warn(kTag, QStringLiteral("había archivos del agente en %1 y en %2: se usan los de %2; los de "
                                                 "%1 quedan apartados en %3")
                                      .arg(from, to, m_result.setAsideTo));
            }
            return;
        case FolderMove::Outcome::partlyMoved:
            logger.warn(kTag, QStringLiteral("traslado de %1 a %2 incompleto; lo que falta se traslada en el próximo "
                                             "arranque: %3")
                                  .arg(from, to, m_result.detail));
            return;
        case FolderMove::Outcome::failed:
        case FolderMove::Outcome::busy:
            // The folder in use (%4) is the one the move answered with, which need not be the
            // target (%2).
            logger.warn(kTag, QStringLiteral("no se pudieron trasladar los archivos del agente de %1 a %2 (%3); este "
                                             "arranque trabaja en %4")
                                  .arg(from, to, m_result.detail, m_result.directory));
            return;
    }
    // A move that went through but left part of the old folder behind.
    if (!m_result.detail.isEmpty()) logger.warn(kTag, m_result.detail);
}

}  // namespace vireo
