#pragma once

#include <map>

#include "core/platform/secure_store.h"

namespace vireo::fuzz {

// A secure store in memory, for reading a stored credential the fuzzer made.
class MemorySecureStore final : public SecureStore {
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    std::map<QString, QString> values;
};

}  // namespace vireo::fuzz
