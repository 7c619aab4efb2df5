// The virtual station's instrument protocol and test-object physics.
#include "Instrument.h"
#include "PulseGenerator.h"
#include "TestObjects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace sim;

namespace {
std::vector<std::string> send(VirtualInstrument& in, std::string_view bytes) { return in.receive(bytes).replies; }
using Lines = std::vector<std::string>;
}  // namespace

TEST(VirtualInstrument, Commands)
{
    struct Case {
        const char* bytes;
        Lines replies;
    } const cases[] = {
        {"A;", {"VR0", "IR0", "RR0", "BR0", "S0000", "Z0"}},
        {"O;", {"ZE0"}},  // no element selected
        {"BR1;", {"BR1"}},
        {"BR6;", {"ZE4"}},
        {"VR2;IR6;", {"VR2", "IR6"}},
        {"RR10;", {"RR10"}},
        {"S250;", {"S0250"}},
        {"S1001;", {"ZE4"}},
        {"S;", {"ZE4"}},
        {"O;", {"Z1"}},
        {"X;", {"Z0"}},
        {"X;", {"Z0"}},  // already off: the state again
        {"\r\nB0;", {"B0"}},
        {"FOO;", {"ZE4"}},
        {";;", {}},
        {"\x01\xff;", {}},
    };
    VirtualInstrument in;
    for (const Case& c : cases) EXPECT_EQ(send(in, c.bytes), c.replies) << c.bytes;
    EXPECT_EQ(in.voltageRange(), 2);
    EXPECT_EQ(in.setpoint(), 250);
    EXPECT_DOUBLE_EQ(in.amplitude(), 250.0);
}

TEST(VirtualInstrument, SplitCommandsAndEndlessLines)
{
    VirtualInstrument in;
    EXPECT_TRUE(send(in, "BR").empty());
    EXPECT_EQ(send(in, "3;O"), Lines{"BR3"});
    EXPECT_EQ(send(in, ";"), Lines{"Z1"});
    EXPECT_EQ(send(in, std::string(195, 'x')), (Lines{"ZE4", "ZE4", "ZE4"}));
    EXPECT_EQ(send(in, "BR0;"), (Lines{"BR0", "Z0"}));  // deselecting the element switches off
    EXPECT_EQ(in.receive("S10;X;").commands, (Lines{"S10;", "X;"}));
}

TEST(VirtualInstrument, PulseRateAndWaveform)
{
    VirtualInstrument in;
    send(in, "BR2;RR0;");
    EXPECT_EQ(in.waveform(), Waveform::NegativeHalfSine);
    EXPECT_DOUBLE_EQ(in.pulsePeriod(), 0.020);  // "1 aus 1": 50 pulses a second
    send(in, "RR3;BR5;");
    EXPECT_EQ(in.waveform(), Waveform::FullSine);
    EXPECT_DOUBLE_EQ(in.pulsePeriod(), 0.080);
    send(in, "RR10;");
    EXPECT_TRUE(in.single());
}

TEST(TestObjects, Physics)
{
    TestObject v;
    ASSERT_TRUE(MakeTestObject("varistor-470", v));
    EXPECT_NEAR(v.staticCurrent(470), 1e-3, 1e-6);
    EXPECT_NEAR(v.staticCurrent(-470), -1e-3, 1e-6);
    EXPECT_LT(v.staticCurrent(300), 1e-6);

    TestObject d;
    ASSERT_TRUE(MakeTestObject("diode", d));
    EXPECT_GT(d.staticCurrent(30), 1e-3);           // forward
    EXPECT_GT(-d.staticCurrent(-1500), 0.0);
    EXPECT_LT(-d.staticCurrent(-1500), 5e-5);       // blocking
    EXPECT_GT(-d.staticCurrent(-1700), 5e-5);       // breakdown
    EXPECT_NEAR(-d.staticCurrent(-1800), 1e-3, 5e-5); // about 1 mA at 1.8 kV
    EXPECT_FALSE(MakeTestObject("nothing", d));
}

// The forward branch follows Shockley's law behind the series resistance over the
// whole range, also far up where the resistance takes most of the voltage.
TEST(TestObjects, DiodeForwardBranch)
{
    TestObject d;
    ASSERT_TRUE(MakeTestObject("diode", d));
    const double nvt = d.junctions * d.n * 0.02585;
    for (double U : {30.0, 60.0, 100.0, 1000.0}) {
        // The law solved the other way round: I = (U - N n Vt ln(1 + I/Is)) / Rs, a
        // contraction, iterated to its fixed point.
        double I = U / d.Rs;
        for (int k = 0; k < 200; ++k) I = (U - nvt * std::log1p(I / d.Is)) / d.Rs;
        EXPECT_NEAR(d.staticCurrent(U), I, 0.01 * I) << U << " V";
    }

    // The gas discharge tube fires at its spark-over voltage and holds its glow voltage:
    // on the rising side the current is zero above the glow voltage, on the falling side not.
    TestObject g;
    ASSERT_TRUE(MakeTestObject("gdt", g));
    const int n = 1000;
    std::vector<double> src(n), u(n), i(n);
    for (int k = 0; k < n; ++k) src[k] = 600 * std::sin(M_PI * k / (n - 1));
    g.simulate(src, 10e-6, u, i);
    const double umax = *std::max_element(u.begin(), u.end());
    EXPECT_NEAR(umax, g.Uspark, 10);
    const auto peak = std::max_element(i.begin(), i.end()) - i.begin();
    EXPECT_NEAR(u[peak], g.Uglow + i[peak] * g.Rarc, 1);
    EXPECT_GT(i[peak], 5e-3);
}

TEST(PulseGenerator, ScalesQuantisesAndClips)
{
    PulseGenerator gen;
    TestObject o;
    MakeTestObject("rc", o);
    gen.setObject(o);
    gen.setNoiseLsb(0);
    BlockRequest r;
    r.length = 3438;
    r.amplitude = 500;
    r.voltageFullScale = 1000;
    r.currentFullScale = 10e-6;  // far too small: the current input clips
    r.waveform = Waveform::PositiveHalfSine;
    std::vector<float> ch0(r.length), ch1(r.length);
    const double peak = gen.fill(r, ch0, ch1);
    EXPECT_GT(peak, 3 * r.currentFullScale);
    const float lsb = 16.f / 4096.f;
    EXPECT_NEAR(*std::max_element(ch0.begin(), ch0.end()), 3.75f, lsb);
    EXPECT_FLOAT_EQ(*std::max_element(ch1.begin(), ch1.end()), 8.f - lsb);
    for (float v : ch0) EXPECT_FLOAT_EQ(std::nearbyint(v / lsb) * lsb, v);
}
