#pragma once
// Waits that keep the main thread's events flowing, so windows stay responsive.
#include <cstdint>

namespace orvex {

void DelayUs(double microseconds);
void DelayMs(std::uint16_t milliseconds);

}  // namespace orvex
