/*
 * Formats times as ISO 8601 UTC text and makes random hex strings; neither function keeps state.
 */
#include "sim_time.h"

#include <cstdio>
#include <ctime>
#include <random>

namespace tpvsim {

std::string isoUtc(std::chrono::system_clock::time_point at) {
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(at.time_since_epoch()).count();
    // 1714564800123456 microseconds split into 1714564800 whole seconds for the calendar fields
    // and 123456 for the fraction, giving "2024-05-01T12:00:00.123456Z".
    const std::time_t seconds = static_cast<std::time_t>(micros / 1000000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06lldZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<long long>(micros % 1000000));
    return text;
}

std::string randomHex(std::size_t bytes) {
    static const char* digits = "0123456789abcdef";
    std::random_device device;
    std::string out;
    for (std::size_t i = 0; i < bytes; ++i) {
        // One byte gives two digits, high half first: 0xA7 becomes "a7", so the result is twice
        // `bytes` long.
        const auto b = static_cast<unsigned>(device() & 0xFF);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

}  // namespace tpvsim
