#pragma once
// The end flag and the monotonic counter: shared by every thread, no Qt.
#include <atomic>
#include <cstdint>

namespace orvex {

// Set once the end of the program has been requested; every loop, timer and link tests it.
extern std::atomic<bool> ProgramEndRequested;

// Monotonic clock in ticks; one tick is a nanosecond here.
std::int64_t ReadCounter();
constexpr std::int64_t TicksPerMs = 1000000;
constexpr double TicksPerUs = 1000.0;

}  // namespace orvex
