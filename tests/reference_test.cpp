// The reference characteristic: reading a saved CRV with either decimal mark, the band
// rule (interpolation in log-current, points outside the reference's range or below the
// smallest current, the edge itself) and the verdict over a series.
#include "Ansi.h"
#include "Export.h"
#include "Reference.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace orvex;

namespace {

TReference reference()
{
    // A varistor's knee: flat below 400 V (1 µA at 300 V), 450 V at 100 µA, 470 V at 1 mA.
    return TReference{"ref.crv", {300, 400, 450, 470}, {1e-6, 1e-5, 1e-4, 1e-3}};
}

// 10 % in the 1 mA range: ±10 % of the voltage, or ±100 µA.
TReferenceRule rule(double minAmpere = 0, int minPoints = 3)
{
    return TReferenceRule{10, 1e-3, minAmpere, minPoints};
}

}  // namespace

TEST(Reference, ReadsSavedCharacteristics)
{
    const TSeriesSnapshot s{{0.1, 0.4, 0.45, 0.47}, {0, 10, 100, 1000}, "kV", QString::fromUtf8("µA")};
    for (QChar mark : {QChar(u','), QChar(u'.')}) {
        QString error;
        const auto ref = ReadReferenceCrv(CrvBytes(s, "Probe", QDate(2026, 12, 12), mark), &error);
        ASSERT_TRUE(ref) << error.toStdString();
        // The point without current carries no band; volt and ampere as written.
        ASSERT_EQ(ref->I.size(), 3u) << mark.toLatin1();
        EXPECT_DOUBLE_EQ(ref->U[0], 400);
        EXPECT_DOUBLE_EQ(ref->I[2], 1e-3);
    }
    for (const char* bad : {"", "HEADER \r\nCOUNT  0\r\n", "BEGIN\r\n\r\n1,0E+2\t1,0E-3\r\n\r\nEND\r\n",
                            "BEGIN\r\n1,0E+2\tx\r\n2,0E+2\t1,0E-3\r\nEND\r\n"}) {
        QString error;
        EXPECT_FALSE(ReadReferenceCrv(bad, &error)) << bad;
        EXPECT_FALSE(error.isEmpty()) << bad;
    }
}

TEST(Reference, BandRule)
{
    const TReference ref = reference();
    const double mid = std::sqrt(1e-5 * 1e-4);  // halfway in log-current: 425 V
    // The reference's current at 330 V: 1 µA * 10^0.3, on the flat part.
    const double at330 = *ReferenceCurrent(ref, 330);
    const double resolution = ReferenceFloorAmpere(1e-3, 0, 12);  // four steps of 12 bits
    struct Case {
        const char* what;
        double volt, ampere, minAmpere;
        bool judged, inside;
        double deviation;
        TLeftOut leftOut;
    };
    const Case cases[] = {
        {"on a reference point", 450, 1e-4, 0, true, true, 0, TLeftOut::None},
        {"interpolated in log-current", 425, mid, 0, true, true, 0, TLeftOut::None},
        {"on the voltage's upper edge", 425 * 1.1, mid, 0, true, true, 10, TLeftOut::None},
        {"just outside in voltage", 425 * 1.1001, mid, 0, true, false, 10.01, TLeftOut::None},
        {"on the voltage's edge beyond the voltages", 470 * 1.1, 1e-3, 0, true, true, 10, TLeftOut::None},
        {"just below the voltage's lower edge", 470 * 0.8999, 1e-3, 0, true, false, -10.01, TLeftOut::None},
        {"far in voltage, within the current's band on the flat part", 330, 8e-6, 0, true, true, 100 * (8e-6 - at330) / 1e-3,
         TLeftOut::None},
        {"on the current's upper edge", 330, at330 + 1e-4, 0, true, true, 10, TLeftOut::None},
        {"just outside in current", 330, at330 + 1.0001e-4, 0, true, false, 10.01, TLeftOut::None},
        {"beyond the voltages, far in voltage", 600, 5e-4, 0, true, false, 29.32, TLeftOut::None},
        {"below four resolution steps", 300, 0.9 * resolution, resolution, false, false, 0, TLeftOut::BelowFloor},
        {"at exactly 5 % of the 500 µA range", 400 + 50 * std::log10(2.5), 25 * 1e-6,
         ReferenceFloorAmpere(500 * 1e-6, 5, 12), true, true, 0, TLeftOut::None},
        {"beyond the currents and the voltages", 600, 2e-3, 0, false, false, 0, TLeftOut::BeyondReference},
        {"below the currents and the voltages", 200, 5e-7, 0, false, false, 0, TLeftOut::BeyondReference},
    };
    for (const Case& c : cases) {
        const TJudgement j = Judge(ref, c.volt, c.ampere, rule(c.minAmpere));
        EXPECT_EQ(j.judged, c.judged) << c.what;
        EXPECT_EQ(j.inside, c.inside) << c.what;
        EXPECT_EQ(j.leftOut, c.leftOut) << c.what;
        if (c.judged) {
            EXPECT_NEAR(j.deviationPercent, c.deviation, 0.01) << c.what;
        }
    }
    // The floor: the larger of the share and four steps of the resolution.
    EXPECT_DOUBLE_EQ(ReferenceFloorAmpere(1e-3, 5, 12), 5e-5);
    EXPECT_DOUBLE_EQ(ReferenceFloorAmpere(1e-5, 1, 8), 4e-5 / 256);
}

TEST(Reference, Verdict)
{
    const TReference ref = reference();
    const TSeriesSnapshot few{{0.1, 0.4, 0.45, 0.6}, {0, 10, 100, 2000}, "kV", QString::fromUtf8("µA")};
    auto compare = [&](const TSeriesSnapshot& s, int minPoints) { return Compare(ref, s, rule(5e-6, minPoints)); };

    // Two judged of the three needed: no verdict, and why.
    const TComparison none = compare(few, 3);
    EXPECT_EQ(none.verdict, TVerdict::None);
    EXPECT_EQ(none.judged, 2);
    EXPECT_EQ(none.belowFloor, 1);
    EXPECT_EQ(none.beyondReference, 1);
    EXPECT_EQ(VerdictReason(none, false), "zu wenige Punkte: 2 von 3");
    const QString side = FromAnsi(ReferenceReportBytes(ref, few, none, u','));
    EXPECT_TRUE(side.startsWith(QString::fromUtf8("Referenz: ref.crv\r\nToleranz: 10,00 %\r\nErgebnis: –\r\n"
                                                  "Grund: zu wenige Punkte: 2 von 3\r\nBeurteilte Punkte: 2 von 4\r\n"
                                                  "Nicht beurteilt: 1 unter dem kleinsten Strom (5,000 µA), 1 außerhalb der Referenz\r\n")))
        << side.toStdString();
    // The log keeps no dash: a plain "-".
    EXPECT_TRUE(ReferenceLogLine(none, u',').startsWith("Referenzvergleich -: 2 Punkte")) << ReferenceLogLine(none, u',').toStdString();
    EXPECT_EQ(compare(few, 2).verdict, TVerdict::Pass);

    // One judged point outside decides, however few were judged; the largest deviation
    // is the nearer of a point's two.
    const TComparison fail = compare({{400, 500, 470}, {0.01, 0.1, 1}, "V", "mA"}, 3);
    EXPECT_EQ(fail.verdict, TVerdict::Fail);
    EXPECT_EQ(fail.judged, 3);
    EXPECT_NEAR(fail.largestPercent, 11.111, 1e-3);
    EXPECT_DOUBLE_EQ(fail.largestAtAmpere, 1e-4);
    EXPECT_EQ(ReferenceLogLine(fail, u','), QString::fromUtf8("Referenzvergleich n.i.O.: 3 Punkte, größte Abweichung 11,11 % bei 100,000 µA"));
    EXPECT_EQ(compare({{500}, {0.1}, "V", "mA"}, 3).verdict, TVerdict::Fail);
    const TComparison empty = compare({}, 3);
    EXPECT_EQ(empty.verdict, TVerdict::None);
    EXPECT_EQ(ReferenceLogLine(empty, u','), "Referenzvergleich -: 0 Punkte (zu wenige Punkte: 0 von 3)");
}

// The current at a voltage, found in log time, is the current the plain search finds:
// the first segment from low currents whose voltages enclose the voltage. On a noisy
// curve (a ramp's small currents go back and forth in voltage) at every point, between
// points and beyond the curve.
TEST(Reference, CurrentAtVoltageAsTheSearchFindsIt)
{
    auto search = [](const TReference& ref, double volt) -> std::optional<double> {
        for (std::size_t k = 1; k < ref.I.size(); ++k) {
            const double u0 = ref.U[k - 1], u1 = ref.U[k];
            if (volt == u0) return ref.I[k - 1];
            if (volt == u1) return ref.I[k];
            if ((volt > u0) != (volt > u1)) {
                const double t = (volt - u0) / (u1 - u0);
                return std::exp(std::log(ref.I[k - 1]) + t * (std::log(ref.I[k]) - std::log(ref.I[k - 1])));
            }
        }
        return std::nullopt;
    };
    std::mt19937 rng(7);
    std::normal_distribution<double> noise(0, 2e-6);
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < 400; ++k) {
        const double u = std::round(1.2 * k);  // whole volts: voltages repeat, as a scope's steps do
        points.emplace_back(1e-3 * std::pow(u / 470, 30) + std::fabs(noise(rng)), u);
    }
    const TReference ref = CurveOfPoints(points);
    std::vector<double> volts{-1, 0, 600, std::nan("")};
    for (double u : ref.U) volts.insert(volts.end(), {u, u + 0.5, std::nextafter(u, 1e9)});
    std::uniform_real_distribution<double> anywhere(-10, 500);
    for (int k = 0; k < 2000; ++k) volts.push_back(anywhere(rng));
    const TCurrentAtVoltage currentAt(ref);
    int found = 0;
    for (double u : volts) {
        const std::optional<double> expected = search(ref, u);
        EXPECT_EQ(currentAt(u), expected) << u << " V";
        found += expected.has_value();
    }
    EXPECT_GT(found, 2000);
}
