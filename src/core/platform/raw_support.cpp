#include "core/platform/raw_support.h"

#include <algorithm>
#include <cctype>

namespace vireo {

namespace {

bool sameWord(const std::string& left, const char* right) {
    const std::string other(right);
    return left.size() == other.size() &&
           std::equal(left.begin(), left.end(), other.begin(), [](char a, char b) {
               return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
           });
}

}  // namespace

const char* rawSupportName(RawSupport support) {
    switch (support) {
        case RawSupport::accepts: return "accepts";
        case RawSupport::filters: return "filters";
        case RawSupport::refuses: return "refuses";
        case RawSupport::unknown: return "unknown";
    }
    return "unknown";
}

RawSupport rawSupportOf(const WindowsDriverFacts& facts) {
    // An XPS driver turns a RAW document into nothing, whatever its print
    // processor says it takes.
    if (facts.driverAttributes && (*facts.driverAttributes & kPrinterDriverXps) != 0) return RawSupport::refuses;
    if (facts.processorDataTypes) {
        // "RAW [FF appended]" and the like add bytes of their own: only the
        // plain type hands the document over as it is.
        const auto& types = *facts.processorDataTypes;
        const bool raw = std::any_of(types.begin(), types.end(), [](const std::string& type) { return sameWord(type, "RAW"); });
        return raw ? RawSupport::accepts : RawSupport::refuses;
    }
    return facts.driverAttributes ? RawSupport::accepts : RawSupport::unknown;
}

RawSupport rawSupportOf(const CupsQueueFacts& facts) {
    // A class forwards to whichever member is free: no one driver to judge.
    if (facts.printerType && (*facts.printerType & kCupsPrinterClass) != 0) return RawSupport::unknown;
    if (!facts.makeAndModel || facts.makeAndModel->empty()) return RawSupport::unknown;
    return *facts.makeAndModel == kCupsRawMakeAndModel ? RawSupport::accepts : RawSupport::filters;
}

}  // namespace vireo
