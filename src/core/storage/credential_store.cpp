/*
 * Stores the credential as JSON text under one key of the secure store, and on reading turns
 * damaged text into no credential by deleting it.
 */
#include "core/storage/credential_store.h"

#include "core/services/app_logger.h"

namespace vireo {

CredentialStore::CredentialStore(SecureStore& store, AppLogger& logger) : m_store(store), m_logger(logger) {}

QCoro::Task<std::optional<AgentCredential>> CredentialStore::read() {
    // Outside the try: a store that fails is the caller's to handle and must not lead to the
    // deletion below.
    const std::optional<QString> text = co_await m_store.read(kKey);
    if (!text) co_return std::nullopt;
    try {
        co_return AgentCredential::fromJson(json::parse(text->toUtf8()));
    } catch (const VireoError& e) {  // FormatError or SchemaError
        m_logger.warn(QStringLiteral("CredentialStore"),
                      // Only the kind of fault: the message could quote the token.
                      QStringLiteral("credencial guardada ilegible (%1), se descarta").arg(e.typeName()));
    }
    // Placed after the handler, where co_await is not allowed.
    co_await m_store.remove(kKey);
    co_return std::nullopt;
}

QCoro::Task<void> CredentialStore::save(AgentCredential credential) {
    co_await m_store.write(kKey, QString::fromUtf8(json::dump(credential.toJson())));
}

QCoro::Task<void> CredentialStore::clear() { co_await m_store.remove(kKey); }

}  // namespace vireo
