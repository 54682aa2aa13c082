/*
 * Reads and writes the interface language code as plain text under one key of the secure store,
 * unchanged.
 */
#include "core/storage/locale_store.h"

#include "core/platform/secure_store.h"

namespace vireo {

LocaleStore::LocaleStore(SecureStore& store) : m_store(store) {}

QCoro::Task<std::optional<QString>> LocaleStore::read() { co_return co_await m_store.read(kKey); }

QCoro::Task<void> LocaleStore::save(QString code) { co_await m_store.write(kKey, code); }

}  // namespace vireo
