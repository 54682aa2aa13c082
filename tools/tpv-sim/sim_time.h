#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace tpvsim {

// The wall clock the server's state reads; tests pass one they can move.
using SimClock = std::function<std::chrono::system_clock::time_point()>;

// "2024-05-01T12:00:00.123456Z": UTC with microseconds, as the server writes times.
std::string isoUtc(std::chrono::system_clock::time_point at);

// Hex digits from the system's random source: tokens must be unguessable.
std::string randomHex(std::size_t bytes);

}  // namespace tpvsim
