// The stored credential, read by CredentialStore::read from a secure store
// that holds the input. A credential that reads back is saved again by the
// same store, and must then read back equal.
#include <QCoreApplication>

#include "core/services/app_logger.h"
#include "core/storage/credential_store.h"
#include "fuzz_support.h"
#include "memory_secure_store.h"
#include "store_calls.h"

using namespace vireo;

namespace {

AppLogger* logger = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();
    logger = new AppLogger(fuzz::scratchDirectory() + QStringLiteral("/logs"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::MemorySecureStore store;
    // The keyring hands back text; the bytes stored there are read as UTF-8.
    store.values[CredentialStore::kKey] = QString::fromUtf8(fuzz::bytes(data, size));
    CredentialStore credentials(store, *logger);
    const std::optional<AgentCredential> credential = fuzz::readNow(credentials);
    // Lets the logger write its warning, so that lines do not pile up.
    QCoreApplication::processEvents();
    if (!credential) {
        fuzz::check(store.values.empty(), "an unreadable credential is removed");
        return 0;
    }
    fuzz::saveNow(credentials, *credential);
    fuzz::check(fuzz::readNow(credentials) == credential, "a saved credential reads back equal");
    return 0;
}
