// The printer form's host validation. What it accepts is handed to the
// printer connection as a host: plain ASCII letters, digits, dots, hyphens,
// colons and brackets only.
#include "features/printers/printer_host_rules.h"
#include "fuzz_support.h"

using namespace vireo;

namespace {

bool plainHostCharacters(const QString& text) {
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') ||
                             u == u'.' || u == u'-' || u == u':' || u == u'[' || u == u']';
        if (!allowed) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const bool ipv4 = printers::isValidIpv4(text);
    const bool ipv6 = printers::isValidIpv6(text);
    const bool host = printers::isValidHost(text);
    fuzz::check(!(ipv4 || ipv6) || host, "an address is a valid host");
    if (host) {
        fuzz::check(!text.isEmpty(), "an empty host is refused");
        fuzz::check(plainHostCharacters(text), "an accepted host has only plain characters");
    }
    return 0;
}
