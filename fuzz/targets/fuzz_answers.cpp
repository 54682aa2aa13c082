// Every other answer of the hardware API that the agent reads (pairing,
// printer and template writes, deletes, settings, test jobs, previews). The
// first byte picks the answer, the rest is its body.
#include "core/network/hardware_answers.h"
#include "core/utils/errors.h"
#include "fuzz_support.h"

using namespace vireo;

namespace {

void read(std::uint8_t which, const Json& answer) {
    switch (which % 7) {
        case 0: (void)answers::pairing(answer); break;
        case 1: (void)answers::printerWrite(answer); break;
        case 2: (void)answers::generation(answer); break;
        case 3: (void)answers::printerTestJobId(answer); break;
        case 4: (void)answers::templateCreated(answer); break;
        case 5: (void)answers::templateUpdated(answer); break;
        default: (void)answers::templatePreview(answer); break;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const Json answer = fuzz::decodeAnswer(fuzz::bytes(data + 1, size - 1));
    try {
        read(data[0], answer);
    } catch (const SchemaError&) {
    } catch (const FormatError&) {
    }
    return 0;
}
