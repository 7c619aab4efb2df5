// The virtual scope library, bound like the vendor's, against a running station.
#include "LibTiePie.h"
#include "StationProcess.h"
#include "TestObjects.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

using namespace orvex;

TEST(VirtualScope, BlockFollowsSetpointAndObject)
{
    StationProcess station;
    ASSERT_TRUE(station.start());
    SerialEnd line(station.instrument);
    // 1 kV range, 1 mA range, element "1 +", 470 V.
    line.write("VR2;IR6;BR1;S470;");
    EXPECT_NE(line.read("S0470").find("S0470"), std::string::npos);

    setenv("ORVEX_STATION_SCOPE", station.scope.toLocal8Bit().constData(), 1);
    TLibTiePie lib;
    ASSERT_TRUE(lib.Load(ORVEX_VIRTUAL_SCOPE)) << lib.Error();
    ASSERT_TRUE(lib.LibIsInitialized());
    lib.LstUpdate();
    std::vector<char> name(lib.LstDevGetName(IDKIND_INDEX, 0u, nullptr, 0u));
    ASSERT_GT(name.size(), 1u);
    lib.LstDevGetName(IDKIND_INDEX, 0u, name.data(), std::uint32_t(name.size()));
    EXPECT_STREQ(name.data(), "Orvex Virtual Scope HS3");
    EXPECT_EQ(lib.LstDevGetCalibrationDate(IDKIND_INDEX, 0u), (2015u << 16) | (3u << 8) | 7u);
    const TpHandle h = lib.LstOpenOscilloscope(IDKIND_INDEX, 0u);
    ASSERT_NE(h, 0u);
    EXPECT_GE(lib.ScpGetSampleFrequencyMax(h), 5e6);
    EXPECT_GE(lib.ScpGetRecordLengthMax(h), 50000u);
    const std::uint16_t ext1 = lib.DevTrGetInputIndexById(h, TIID_EXT1);
    lib.DevTrInSetEnabled(h, ext1, TpBool(1));
    lib.DevTrInSetKind(h, ext1, TK_RISINGEDGE);
    lib.ScpChSetRange(h, std::uint16_t(0), 8.0);
    lib.ScpChSetRange(h, std::uint16_t(1), 8.0);
    lib.ScpSetSampleFrequency(h, 127000.0);
    EXPECT_EQ(lib.LibGetLastStatus(), 2);  // the closest frequency the clock divides to
    EXPECT_NEAR(lib.ScpGetSampleFrequency(h), 127000.0, 500.0);
    lib.ScpSetSampleFrequency(h, 312500.0);
    EXPECT_EQ(lib.LibGetLastStatus(), 0);
    lib.ScpSetRecordLength(h, std::uint64_t(3438));
    EXPECT_EQ(lib.ScpGetRecordLength(h), 3438u);

    line.write("O;");
    EXPECT_NE(line.read("Z1").find("Z1"), std::string::npos);
    ASSERT_TRUE(lib.ScpStart(h));
    EXPECT_TRUE(lib.ScpIsRunning(h));
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (!lib.ScpIsDataReady(h) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    ASSERT_TRUE(lib.ScpIsDataReady(h));
    std::vector<float> u(3438), i(3438);
    EXPECT_EQ(lib.ScpGetData2Ch(h, u.data(), i.data(), std::uint64_t(0), std::uint64_t(3438)), 3438u);
    EXPECT_FALSE(lib.ScpIsRunning(h));  // the block is taken until the next arming
    line.write("X;");
    EXPECT_NE(line.read("Z0").find("Z0"), std::string::npos);
    // Switched off: no further pulse reaches the scope, not even one that was due.
    ASSERT_TRUE(lib.ScpStart(h));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(lib.ScpIsDataReady(h));

    // Peak voltage: the setpoint within the noise (7.5 V stand for 1 kV).
    const auto peak = std::max_element(u.begin(), u.end()) - u.begin();
    EXPECT_NEAR(u[peak] / 7.5 * 1000.0, 470.0, 2.0);
    // Current at the peak: the varistor's law, averaged over the flat top against noise.
    double su = 0, si = 0;
    int n = 0;
    for (auto k = std::max<long>(0, peak - 10); k <= std::min<long>(3437, peak + 10); ++k, ++n) {
        su += u[k] / 7.5 * 1000.0;
        si += i[k] / 7.5 * 1e-3;
    }
    sim::TestObject varistor;
    sim::MakeTestObject("varistor-470", varistor);
    const double model = varistor.staticCurrent(su / n);
    EXPECT_NEAR(si / n, model, 0.04 * model);
    lib.Unload();
    EXPECT_EQ(station.stop(), 0);
}
