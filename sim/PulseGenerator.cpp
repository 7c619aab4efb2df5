/*
 * fill takes one block request and hands it to prepare. prepare computes the clean, scaled signals
 * for both channels and caches them until the request or the test object changes. fill then adds
 * noise from a fixed table, quantises to 12 bits and clamps to the input range.
 */
#include "PulseGenerator.h"

#include <algorithm>
#include <cmath>

namespace sim {

// A fixed seed gives the same noise table and the same offsets on each run.
PulseGenerator::PulseGenerator() : rng_(0x0A5E)
{
    std::normal_distribution<float> gauss(0.f, 1.f);
    // The size is a power of two, so a noise index wraps with a mask.
    noise_.resize(1 << 16);
    for (float& v : noise_) v = gauss(rng_);
}

void PulseGenerator::setObject(const TestObject& object)
{
    object_ = object;
    valid_ = false;
}

void PulseGenerator::prepare(const BlockRequest& r)
{
    // The whole request, compared field by field, is the cache key.
    if (valid_ && r == cached_) return;
    const std::size_t n = r.length;
    const double dt = 1.0 / r.sampleFrequency;
    // Example: a ratio of 0.1667 and a length of 4126 put t = 0 at sample 687.
    const double pre = std::floor(r.preSampleRatio * double(n));
    std::vector<double> source(n);
    for (std::size_t k = 0; k < n; ++k) {
        const double t = (double(k) - pre) * dt + r.triggerDelay;  // the pulse starts at t = 0
        double s = 0;
        switch (r.waveform) {
        case Waveform::PositiveHalfSine:
            if (t >= 0 && t <= 0.010) s = r.amplitude * std::sin(M_PI * t / 0.010);
            break;
        case Waveform::NegativeHalfSine:
            if (t >= 0 && t <= 0.010) s = -r.amplitude * std::sin(M_PI * t / 0.010);
            break;
        case Waveform::FullSine:
            if (t >= 0 && t <= 0.020) s = r.amplitude * std::sin(2 * M_PI * t / 0.020);
            break;
        case Waveform::None: break;
        }
        source[k] = s;
    }
    u_.assign(n, 0);
    i_.assign(n, 0);
    object_.simulate(source, dt, u_, i_);
    peakCurrent_ = 0;
    for (int c = 0; c < 2; ++c) clean_[c].resize(n);
    // For an element of negative polarity the measuring path inverts both signals: the
    // scope sees the magnitudes of voltage and current, as the program expects.
    const double sign = r.waveform == Waveform::NegativeHalfSine ? -1.0 : 1.0;
    for (std::size_t k = 0; k < n; ++k) {
        // Instrument full scale maps to 7.5 V: 500 V on the 1000 V range gives 3.75 V.
        clean_[0][k] = float(sign * u_[k] / r.voltageFullScale * 7.5);
        clean_[1][k] = float(sign * i_[k] / r.currentFullScale * 7.5);
        peakCurrent_ = std::max(peakCurrent_, std::fabs(i_[k]));
    }
    cached_ = r;
    valid_ = true;
}

double PulseGenerator::fill(const BlockRequest& r, std::span<float> ch0, std::span<float> ch1)
{
    prepare(r);
    const std::size_t n = std::min<std::size_t>({r.length, ch0.size(), ch1.size()});
    std::span<float> out[2] = {ch0, ch1};
    const std::size_t mask = noise_.size() - 1;
    for (int c = 0; c < 2; ++c) {
        // 12 bits over the input range, clipped at its ends.
        const float range = float(r.range[c]);
        // For an 8 V range, one step is 16 / 4096 = 0.00390625 V.
        const float lsb = 2.f * range / 4096.f;
        const float inv = 1.f / lsb;
        const float sigma = float(noiseLsb_) * lsb;
        const std::size_t at = rng_() & mask;
        const float* clean = clean_[c].data();
        float* dst = out[c].data();
        for (std::size_t k = 0; k < n; ++k) {
            float v = clean[k] + sigma * noise_[(at + k) & mask];
            v = std::nearbyint(v * inv) * lsb;
            // This leaves 2048 steps below zero and 2047 above.
            dst[k] = std::clamp(v, -range, range - lsb);
        }
    }
    return peakCurrent_;
}

}  // namespace sim
