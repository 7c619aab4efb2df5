// The figures of a characteristic: U(I_K), U(I_K/10), alpha and the leakage current on a
// series that follows a varistor's law, and the figures a series does not reach left
// empty rather than 0.
#include "Export.h"
#include "Figures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace orvex;

namespace {

// A varistor: I = 1 mA * (U / 470 V)^30, sampled from 300 V to 480 V, stored in kV and
// µA as the chart holds it, plus points at and below zero current that must not count.
TSeriesSnapshot varistor()
{
    TSeriesSnapshot s{{}, {}, "kV", QString::fromUtf8("µA")};
    for (double u = 300; u <= 480; u += 5) {
        s.U.push_back(u / 1000);
        s.I.push_back(1000 * std::pow(u / 470, 30));
    }
    s.U.insert(s.U.begin(), {0.05, 0.1});
    s.I.insert(s.I.begin(), {0.0, -3.0});
    return s;
}

}  // namespace

TEST(Figures, FollowTheObjectsLaw)
{
    const TFigures f = ComputeFigures(varistor(), 1e-3, 1e-8);
    ASSERT_TRUE(f.UK && f.UK10 && f.Alpha && f.Leak);
    EXPECT_NEAR(*f.UK, 470, 0.5);
    EXPECT_NEAR(*f.UK10, 470 * std::pow(0.1, 1.0 / 30), 0.5);
    EXPECT_NEAR(*f.Alpha, 30, 0.5);
    EXPECT_NEAR(*f.Leak, 1e-3 * std::pow(0.75, 30), 1e-3 * std::pow(0.75, 30) * 0.05);
    // 500 µA as figure current: 470 V * 0.5^(1/30).
    EXPECT_NEAR(*ComputeFigures(varistor(), 5e-4, 1e-6).UK, 459.3, 0.5);
}

TEST(Figures, WhatTheSeriesDoesNotReachStaysEmpty)
{
    struct Case {
        const char* what;
        double figureAmpere, minAmpere;
        bool uk, uk10, alpha, leak;
    } cases[] = {
        {"beyond the largest current", 5e-3, 1e-6, false, true, false, false},
        {"tenth below the resolution floor", 1e-3, 2e-4, true, false, false, false},
        {"leak below the resolution floor", 1e-3, 1e-5, true, true, true, false},
        {"figure current below the floor", 1e-3, 2e-3, false, false, false, false},
    };
    for (const Case& c : cases) {
        const TFigures f = ComputeFigures(varistor(), c.figureAmpere, c.minAmpere);
        EXPECT_EQ(bool(f.UK), c.uk) << c.what;
        EXPECT_EQ(bool(f.UK10), c.uk10) << c.what;
        EXPECT_EQ(bool(f.Alpha), c.alpha) << c.what;
        EXPECT_EQ(bool(f.Leak), c.leak) << c.what;
    }
    const TFigures none = ComputeFigures(TSeriesSnapshot{{}, {}, "V", "A"}, 1e-3, 0);
    EXPECT_FALSE(none.UK || none.UK10 || none.Alpha || none.Leak);
    // 12-bit scope, 1 mA range: four steps.
    EXPECT_DOUBLE_EQ(ResolutionFloorAmpere(1e-3, 12), 4e-3 / 4096);
}
