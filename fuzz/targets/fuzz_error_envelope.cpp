// The error envelope of an answer that is not 2xx, read as ApiClient reads
// it: JSON that is an object becomes an ApiException through
// fromResponseBody. The first byte picks the HTTP status.
#include "core/network/api_exception.h"
#include "fuzz_support.h"

using namespace vireo;

namespace {

constexpr int kStatuses[] = {400, 401, 403, 404, 409, 412, 422, 429, 500, 502, 503, 101, 199, 302, 600, 0};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::ensureApplication();  // the envelope's fallback text is translated
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int status = kStatuses[data[0] % std::size(kStatuses)];
    Json body;
    try {
        body = json::parse(fuzz::bytes(data + 1, size - 1));
    } catch (const FormatError&) {
        return 0;
    }
    if (!body.is_object()) return 0;
    const ApiException error = ApiException::fromResponseBody(body, status);
    // What the agent does with it: logs it, shows the message, decides.
    (void)error.textForm();
    (void)error.isAgentUnauthenticated();
    (void)error.isGenerationConflict();
    fuzz::check(!error.message().isEmpty() || body.contains("message"), "an envelope always has a message");
    return 0;
}
