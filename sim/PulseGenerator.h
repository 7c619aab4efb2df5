#pragma once
// Turns one trigger pulse into what the scope's two inputs see: the source waveform,
// the test object's answer, scaling to the inputs, clipping, 12-bit steps and noise.
#include "Instrument.h"
#include "TestObjects.h"

#include <cstdint>
#include <random>
#include <span>
#include <vector>

namespace sim {

struct BlockRequest {
    double sampleFrequency = 312500;
    std::uint64_t length = 3438;
    double preSampleRatio = 0;
    double triggerDelay = 0;        // seconds from the pulse's start to the trigger
    double range[2] = {8, 8};       // scope input ranges, volts
    double amplitude = 0;           // source peak, volts
    Waveform waveform = Waveform::None;
    double voltageFullScale = 1000; // instrument range that 7.5 V stands for
    double currentFullScale = 1e-3;
    bool operator==(const BlockRequest&) const = default;
};

class PulseGenerator {
public:
    PulseGenerator();
    void setObject(const TestObject& object);
    const TestObject& object() const { return object_; }
    void setNoiseLsb(double lsb) { noiseLsb_ = lsb; }

    // Fills both channels (volts at the inputs); returns the peak |current| in amperes.
    double fill(const BlockRequest& request, std::span<float> ch0, std::span<float> ch1);

private:
    void prepare(const BlockRequest& request);

    TestObject object_;
    BlockRequest cached_;
    bool valid_ = false;
    std::vector<double> u_, i_;
    std::vector<float> clean_[2];
    double peakCurrent_ = 0;
    double noiseLsb_ = 1.0;
    std::vector<float> noise_;  // unit Gaussian table, walked from a random offset
    std::mt19937_64 rng_;
};

}  // namespace sim
