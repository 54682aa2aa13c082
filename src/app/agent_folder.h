#pragma once

#include <QString>

#include <memory>

#include "core/storage/folder_move.h"

namespace vireo {

class AppLogger;

// The agent's own folder made ready before anything opens a file in it: files
// that earlier versions kept in the roaming profile are moved to this
// computer's folder (see FolderMove), once. Both entry points (the agent and
// a command of the command line) settle it first, before the single-instance
// lock, the logger or a store reads the folder's path.
class AgentFolder final {
public:
    AgentFolder();
    ~AgentFolder();

    // Moves what there is to move. When it cannot, this run works in the old
    // folder (appSupportDirectory() says so) and the move is tried again at
    // the next start.
    void settle();
    // Logs what settle() found and did (nothing when there was nothing to
    // move); the log is in the folder settled.
    void report(AppLogger& logger) const;

    const FolderMove::Result& result() const { return m_result; }

private:
    std::unique_ptr<FolderMove> m_move;  // holds the move's lock after a failure
    QString m_target;  // this computer's folder
    FolderMove::Result m_result;
};

}  // namespace vireo
