// vireo-test-share PRINTER: lists the printers the spooler knows, one per
// line with what their driver does with raw data ("printer: NAME (raw:
// accepts)"), and stores a share of PRINTER (port 9100) as the USB bridge
// card does, so that the agent started next serves it. Exits 3 when the
// spooler does not list PRINTER. For the end-to-end run of the bridge under
// Wine.

#include <QCoreApplication>

#include <cstdio>
#include <string>

#include "core/platform/keychain_secure_store.h"
#include "core/platform/raw_spooler.h"
#include "core/storage/windows_bridge_store.h"
#include "support/await.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: vireo-test-share PRINTER\n");
        return 2;
    }
    const std::string wanted = argv[1];
    bool listed = false;
    for (const vireo::InstalledPrinter& printer : vireo::SystemRawSpooler().listInstalledPrinters()) {
        const char* raw = "unknown";
        switch (printer.raw) {
            case vireo::RawSupport::accepts: raw = "accepts"; break;
            case vireo::RawSupport::filters: raw = "filters"; break;
            case vireo::RawSupport::refuses: raw = "refuses"; break;
            case vireo::RawSupport::unknown: break;
        }
        std::printf("printer: %s (raw: %s)\n", printer.name.c_str(), raw);
        listed = listed || printer.name == wanted;
    }
    std::fflush(stdout);
    if (!listed) return 3;
    vireo::KeychainSecureStore secure;
    vireo::WindowsBridgeStore store(secure);
    vireo::test::await(store.save(QString::fromStdString(wanted)));
    return 0;
}
