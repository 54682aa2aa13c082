// Origin normalisation of what the operator types or a credential stores:
// normalizeOrigin and the hardware API's base URL built from it. A stored
// origin is normalised again at every start, so it must not change twice.
#include "core/utils/origin.h"
#include "fuzz_support.h"

using namespace vireo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = QString::fromUtf8(fuzz::bytes(data, size));
    const QString origin = normalizeOrigin(text);
    fuzz::check(normalizeOrigin(origin) == origin, "a normalised origin stays as it is");
    (void)hardwareBaseUrl(text);
    return 0;
}
