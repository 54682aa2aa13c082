/*
 * Keeps the secure store's entries in a plain map: a missing key reads as nullopt, a second write
 * replaces the value, and removing an absent key does nothing.
 */
#include "memory_secure_store.h"

namespace vireo::fuzz {

QCoro::Task<std::optional<QString>> MemorySecureStore::read(QString key) {
    std::optional<QString> value;
    if (const auto found = values.find(key); found != values.end()) value = found->second;
    co_return value;
}

QCoro::Task<void> MemorySecureStore::write(QString key, QString value) {
    values[key] = value;
    co_return;
}

QCoro::Task<void> MemorySecureStore::remove(QString key) {
    values.erase(key);
    co_return;
}

}  // namespace vireo::fuzz
