/*
 * Stores MessungAktiv and, when switching on with a descriptor set, wakes the waiting acquisition
 * thread; also provides the single shared state.
 */
#include "MeasurementState.h"

#include <cstdint>
#include <unistd.h>

namespace orvex {

void TMeasurementState::SetMessungAktiv(bool on)
{
    MessungAktiv = on;
    if (const int fd = WakeFd.load(); on && fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
    }
}

TMeasurementState& Measurement()
{
    static TMeasurementState state;
    return state;
}

}  // namespace orvex
