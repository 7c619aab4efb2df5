#pragma once
// Colour checks of saved pictures and printed pages: JPEG and printing blur the colour of
// small marks, so a hue is counted, not an exact colour.
#include <QColor>
#include <QImage>

#include <algorithm>

// Pixels of a hue: the channels marked 1 clearly above those marked 0.
inline int pixelsOf(const QImage& image, int r, int g, int b)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            const int c[3] = {p.red(), p.green(), p.blue()}, on[3] = {r, g, b};
            int lowOn = 255, highOff = 0;
            for (int k = 0; k < 3; ++k) {
                if (on[k]) lowOn = std::min(lowOn, c[k]);
                else highOff = std::max(highOff, c[k]);
            }
            if (lowOn - highOff > 90) ++n;
        }
    return n;
}
