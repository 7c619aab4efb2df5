#include "Startup.h"

#include <time.h>

namespace orvex {

std::atomic<bool> ProgramEndRequested{false};

StartupValues& Startup()
{
    static StartupValues values;
    return values;
}

std::int64_t ReadCounter()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace orvex
