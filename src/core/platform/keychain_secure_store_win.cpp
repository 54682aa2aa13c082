#include <windows.h>
#include <wincred.h>

#include "core/platform/keychain_secure_store.h"

namespace vireo {
namespace {

const wchar_t* wide(const QString& text) { return reinterpret_cast<const wchar_t*>(text.utf16()); }

[[noreturn]] void fail(const char* operation, const QString& target, DWORD error) {
    throw SecureStoreError(QStringLiteral("almacén seguro no disponible (%1 de %2): error %3 del administrador de "
                                          "credenciales")
                               .arg(QString::fromLatin1(operation), target)
                               .arg(error));
}

struct Found {
    QByteArray blob;
    DWORD persist = 0;
};

// None when there is no such credential.
std::optional<Found> readCredential(const QString& target) {
    PCREDENTIALW credential = nullptr;
    if (!::CredReadW(wide(target), CRED_TYPE_GENERIC, 0, &credential)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_NOT_FOUND) return std::nullopt;
        fail("lectura", target, error);
    }
    Found found{QByteArray(reinterpret_cast<const char*>(credential->CredentialBlob),
                           qsizetype(credential->CredentialBlobSize)),
                credential->Persist};
    ::CredFree(credential);
    return found;
}

void writeCredential(const QString& target, const QByteArray& blob) {
    if (blob.size() > CRED_MAX_CREDENTIAL_BLOB_SIZE) {
        throw SecureStoreError(QStringLiteral("almacén seguro: el valor de %1 ocupa %2 bytes, más de los %3 que admite")
                                   .arg(target)
                                   .arg(blob.size())
                                   .arg(CRED_MAX_CREDENTIAL_BLOB_SIZE));
    }
    static const QString comment = QStringLiteral("vireo-agent");
    CREDENTIALW credential{};
    credential.Type = CRED_TYPE_GENERIC;
    credential.TargetName = const_cast<wchar_t*>(wide(target));
    credential.Comment = const_cast<wchar_t*>(wide(comment));
    credential.CredentialBlobSize = DWORD(blob.size());
    credential.CredentialBlob = reinterpret_cast<LPBYTE>(const_cast<char*>(blob.constData()));
    // This computer only: an enterprise credential travels with a roaming
    // profile and would pair a second computer as this one.
    credential.Persist = CRED_PERSIST_LOCAL_MACHINE;
    if (!::CredWriteW(&credential, 0)) fail("escritura", target, ::GetLastError());
}

// Absent is not an error.
void deleteCredential(const QString& target) {
    if (!::CredDeleteW(wide(target), CRED_TYPE_GENERIC, 0)) {
        const DWORD error = ::GetLastError();
        if (error != ERROR_NOT_FOUND) fail("borrado", target, error);
    }
}

// The copy an earlier version left, once the value is safe under the new
// name: a refusal does not fail the read or write that has just succeeded
// (the next one tries again).
void dropLegacy(const QString& target) { ::CredDeleteW(wide(target), CRED_TYPE_GENERIC, 0); }

}  // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    const QString current = target(key);
    const QString legacy = legacyTarget(key);
    std::optional<Found> found = readCredential(current);
    if (!found) {
        found = readCredential(legacy);
        if (!found) co_return std::nullopt;
        // Written by an earlier version: moved under this computer's name
        // before the roaming copy goes, so a failure in between loses nothing.
        writeCredential(current, found->blob);
    } else if (found->persist != CRED_PERSIST_LOCAL_MACHINE) {
        writeCredential(current, found->blob);
    }
    // Also after a start that stopped between the two steps: the roaming copy
    // must not stay behind for another computer to find.
    dropLegacy(legacy);
    co_return QString::fromUtf8(found->blob);
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
    writeCredential(target(key), value.toUtf8());
    dropLegacy(legacyTarget(key));
    co_return;
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
    // Both, or an unpaired agent would find the old copy at its next read.
    deleteCredential(target(key));
    deleteCredential(legacyTarget(key));
    co_return;
}

}  // namespace vireo
