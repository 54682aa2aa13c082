#pragma once

#include "core/platform/secure_store.h"

namespace vireo {

// The system's per-user secure store under the service name "vireo-agent".
// On Linux the Secret Service, through QtKeychain. On Windows the Credential
// Manager, written directly: a generic credential "vireo-agent/<key>" holding
// the value in UTF-8, persisted for this computer only (local machine), so
// that the pairing, which names this computer, never follows a roaming
// profile to another one. A value found under the name and persistence
// earlier versions used (target "<key>", enterprise persistence, as QtKeychain
// writes it) is rewritten the new way when read, and the old one deleted.
class KeychainSecureStore final : public SecureStore {
public:
    explicit KeychainSecureStore(QString service = QStringLiteral("vireo-agent"));

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

#ifdef Q_OS_WIN
    // The Credential Manager's name for `key`; `legacyTarget` the one earlier
    // versions wrote it under.
    QString target(const QString& key) const { return m_service + QLatin1Char('/') + key; }
    static QString legacyTarget(const QString& key) { return key; }
#endif

private:
    QString m_service;
};

}  // namespace vireo
