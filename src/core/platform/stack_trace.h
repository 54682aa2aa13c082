#pragma once

#include <string>
#include <vector>

namespace vireo {

// Return addresses of the calling thread, captured where an error is raised so
// that a report shows where it came from rather than where it was caught.
struct StackTrace {
    std::vector<void*> frames;

    static StackTrace capture(int skipFrames = 1);
    // One readable line per frame ("module(symbol+offset) [address]" or just
    // the address where the platform has no symbol information).
    std::vector<std::string> symbolize() const;
    bool empty() const { return frames.empty(); }
};

}  // namespace vireo
