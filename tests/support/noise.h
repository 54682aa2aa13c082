#pragma once

#include <random>
#include <string>

namespace vireo::test {

// Bytes that do not compress: the HTTP client refuses answers that inflate
// like a decompression bomb, and a stalled printer must back up for real.
inline std::string noise(size_t size, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

}  // namespace vireo::test
