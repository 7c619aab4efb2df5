/*
 * Pure helpers that turn a record and colour options into per-sample colours, and that build the
 * limit polyline for AC or DC.
 */
#include "Display.h"

#include <cmath>

namespace orvex {

std::uint32_t RgbFromColorRef(int v)
{
    // Swaps red and blue: the value 0x0000FF becomes 0xFF0000.
    const std::uint32_t r = v & 0xFF, g = (v >> 8) & 0xFF, b = (v >> 16) & 0xFF;
    return (r << 16) | (g << 8) | b;
}

void ColourRecord(TSample& R, const TColouring& c)
{
    const int N = R.Samplesize;
    if (R.MaxSchritt == 0) R.KIndex = N;
    const int K = std::min(R.KIndex, N);
    const bool weighted = R.MaxSchritt > 0 && c.brightness;
    const double hmax = c.brightnessMax;
    for (int i = 0; i < N; ++i) {
        const std::uint32_t base = i < K ? c.rising : c.falling;
        if (!weighted) {
            R.Farben[i] = base;
            continue;
        }
        // Halves round to even, as the processor does.
        const std::uint32_t v = 255u - std::uint32_t(std::nearbyint(R.Schritt[i] / R.MaxSchritt * hmax));
        R.Farben[i] = ((v << 16) | (v << 8) | v) & base;
    }
}

TLimitLines MakeLimitLines(bool ac, double ug, double ig)
{
    TLimitLines l;
    if (ac) {
        // Five points, the last repeating the first, close the rectangle.
        const double x[5] = {-ug, -ug, ug, ug, -ug}, y[5] = {-ig, ig, ig, -ig, -ig};
        std::copy(x, x + 5, l.X);
        std::copy(y, y + 5, l.Y);
        l.count = 5;
    } else {
        const double x[3] = {0, ug, ug}, y[3] = {ig, ig, 0};
        std::copy(x, x + 3, l.X);
        std::copy(y, y + 3, l.Y);
        l.count = 3;
    }
    return l;
}

}  // namespace orvex
