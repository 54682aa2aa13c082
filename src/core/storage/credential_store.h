#pragma once

#include <QCoroTask>

#include <optional>

#include "core/models/agent_credential.h"
#include "core/platform/secure_store.h"

namespace vireo {

class AppLogger;

// The paired agent's credential in the secure store, key "vireo_agent_credential".
class CredentialStore final {
public:
    static inline const QString kKey = QStringLiteral("vireo_agent_credential");

    CredentialStore(SecureStore& store, AppLogger& logger);

    // None when nothing is stored. A stored value that is not a complete
    // credential is deleted and read as none (with a warning line); a store
    // that cannot be reached raises SecureStoreError.
    QCoro::Task<std::optional<AgentCredential>> read();
    QCoro::Task<void> save(AgentCredential credential);
    QCoro::Task<void> clear();

private:
    SecureStore& m_store;
    AppLogger& m_logger;
};

}  // namespace vireo
