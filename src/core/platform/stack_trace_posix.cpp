/*
 * Collects up to 48 return addresses with backtrace and later turns them into text, falling back
 * to bare addresses when no symbols come back.
 */
#include "core/platform/stack_trace.h"

#include <execinfo.h>

#include <cstdio>
#include <cstdlib>

namespace vireo {

StackTrace StackTrace::capture(int skipFrames) {
    constexpr int kMaxFrames = 48;
    void* buffer[kMaxFrames];
    const int count = ::backtrace(buffer, kMaxFrames);
    StackTrace trace;
    // Frame 0 is capture itself: with skipFrames 1 and a count of 10, entries 1 to 9 are kept.
    for (int i = skipFrames; i < count; ++i) trace.frames.push_back(buffer[i]);
    return trace;
}

std::vector<std::string> StackTrace::symbolize() const {
    std::vector<std::string> lines;
    if (frames.empty()) return lines;
    char** symbols = ::backtrace_symbols(const_cast<void* const*>(frames.data()),
                                         static_cast<int>(frames.size()));
    for (size_t i = 0; i < frames.size(); ++i) {
        if (symbols != nullptr) {
            lines.emplace_back(symbols[i]);
        } else {
            char text[32];
            std::snprintf(text, sizeof text, "%p", frames[i]);
            lines.emplace_back(text);
        }
    }
    // One block holds the array and its strings, so a single free releases them once the lines are
    // copied.
    std::free(symbols);
    return lines;
}

}  // namespace vireo
