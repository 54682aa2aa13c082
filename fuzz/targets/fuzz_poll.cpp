// The poll answer with its job (POST /hardware/poll), read by the same
// function the repository uses. A job that was read is then kept on disk in
// the pending record and read back after a restart: it must come back equal.
#include "core/network/hardware_answers.h"
#include "core/utils/errors.h"
#include "fuzz_support.h"

using namespace vireo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const Json answer = fuzz::decodeAnswer(fuzz::bytes(data, size));
    PollResult result;
    try {
        result = answers::poll(answer);
    } catch (const SchemaError&) {
        return 0;
    } catch (const FormatError&) {
        return 0;
    }
    if (!result.job) return 0;
    const QByteArray saved = json::dump(result.job->toJson());
    try {
        fuzz::check(HardwareJob::fromJson(json::parse(saved)) == *result.job, "a polled job reads back equal");
    } catch (const VireoError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzz::fail("a polled job reads back at all");
    }
    return 0;
}
