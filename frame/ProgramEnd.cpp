/*
 * Defines the shared end flag and reads the monotonic clock as nanoseconds.
 */
#include "ProgramEnd.h"

#include <time.h>

namespace orvex {

std::atomic<bool> ProgramEndRequested{false};

std::int64_t ReadCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace orvex
