#pragma once
// What the display derives from a record before drawing it: the per-point colours
// of a DC curve and the limit lines. Plain functions, no window.
#include "Records.h"

#include <cstdint>

namespace orvex {

struct TColouring {
    std::uint32_t rising = 0x00FF00, falling = 0x00FFFF;  // 0xRRGGBB
    bool brightness = true;
    int brightnessMax = 127;
};

std::uint32_t RgbFromColorRef(int colorRef);  // blue x 65536 + green x 256 + red
// Colours samples 0 … K-1 in the rising, K … N-1 in the falling colour, darker
// where the curve moves fast. A record whose largest step is 0 counts as rising
// throughout (its K becomes N) and keeps full brightness.
void ColourRecord(TSample& R, const TColouring& c);

struct TLimitLines {
    double X[5] = {}, Y[5] = {};
    int count = 0;
};
// AC: the rectangle through (-Ug, -Ig) and (+Ug, +Ig); DC: the corner from the
// current limit across to the voltage limit and down.
TLimitLines MakeLimitLines(bool ac, double ug, double ig);

}  // namespace orvex
