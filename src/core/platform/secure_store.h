#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

#include "core/utils/errors.h"

namespace vireo {

// The secure store could not be reached or refused the operation. Never to be
// read as "nothing stored": losing a pairing because a keyring service was
// slow to start would strand the shop.
class SecureStoreError final : public VireoError {
public:
    using VireoError::VireoError;
    QString typeName() const override { return QStringLiteral("SecureStoreError"); }
};

// The operating system's per-user secure key-value store.
class SecureStore {
public:
    virtual ~SecureStore() = default;
    // None when the key is absent; SecureStoreError on any other failure.
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    // Absent keys are not an error.
    virtual QCoro::Task<void> remove(QString key) = 0;
};

}  // namespace vireo
