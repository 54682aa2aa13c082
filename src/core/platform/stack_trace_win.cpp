#include "core/platform/stack_trace.h"

#include <windows.h>

#include <cstdio>

namespace vireo {

StackTrace StackTrace::capture(int skipFrames) {
    constexpr ULONG kMaxFrames = 48;
    void* buffer[kMaxFrames];
    const USHORT count = ::CaptureStackBackTrace(static_cast<ULONG>(skipFrames), kMaxFrames,
                                                 buffer, nullptr);
    StackTrace trace;
    trace.frames.assign(buffer, buffer + count);
    return trace;
}

std::vector<std::string> StackTrace::symbolize() const {
    // Without debug symbols shipped, addresses plus the module they fall in
    // are what a crash report can be resolved from later.
    std::vector<std::string> lines;
    for (void* frame : frames) {
        HMODULE module = nullptr;
        char name[MAX_PATH] = "?";
        if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                     GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                                 static_cast<LPCSTR>(frame), &module)) {
            ::GetModuleFileNameA(module, name, MAX_PATH);
        }
        char text[MAX_PATH + 48];
        std::snprintf(text, sizeof text, "%s [%p]", name, frame);
        lines.emplace_back(text);
    }
    return lines;
}

}  // namespace vireo
