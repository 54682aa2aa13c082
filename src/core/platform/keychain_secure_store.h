#pragma once

#include "core/platform/secure_store.h"

namespace vireo {

// Credential Manager on Windows, the Secret Service on Linux (through
// QtKeychain), under the service name "vireo-agent".
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("vireo-agent"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

private:
    QString m_service;
};

}  // namespace vireo
