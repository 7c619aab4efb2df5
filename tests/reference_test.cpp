// The reference characteristic: reading a saved CRV with either decimal mark, the band
// rule (interpolation in log-current, points outside the reference's range or below the
// smallest current, the edge itself) and the verdict over a series.
#include "Export.h"
#include "Reference.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace orvex;

namespace {

TReference reference()
{
    // 400 V at 10 µA, 450 V at 100 µA, 470 V at 1 mA.
    return TReference{"ref.crv", {400, 450, 470}, {1e-5, 1e-4, 1e-3}};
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
    struct Case {
        const char* what;
        double volt, ampere, minAmpere;
        bool judged, inside;
        double deviation;
    };
    const Case cases[] = {
        {"on a reference point", 450, 1e-4, 0, true, true, 0},
        {"interpolated in log-current", 425, mid, 0, true, true, 0},
        {"on the upper edge", 425 * 1.1, mid, 0, true, true, 10},
        {"on the lower edge", 425 * 0.9, mid, 0, true, true, -10},
        {"just outside", 425 * 1.1001, mid, 0, true, false, 10.01},
        {"above the reference's currents", 470, 2e-3, 0, false, false, 0},
        {"below the reference's currents", 300, 1e-6, 0, false, false, 0},
        {"below the smallest current judged", 425, mid, 5e-5, false, false, 0},
    };
    for (const Case& c : cases) {
        const TJudgement j = Judge(ref, c.volt, c.ampere, 10, c.minAmpere);
        EXPECT_EQ(j.judged, c.judged) << c.what;
        EXPECT_EQ(j.inside, c.inside) << c.what;
        if (c.judged) {
            EXPECT_NEAR(j.deviationPercent, c.deviation, 1e-6) << c.what;
        }
    }
}

TEST(Reference, Verdict)
{
    const TReference ref = reference();
    auto verdict = [&](std::vector<double> u, std::vector<double> i) {
        return Compare(ref, TSeriesSnapshot{std::move(u), std::move(i), "V", "mA"}, 10, 0);
    };
    EXPECT_EQ(verdict({400, 450, 470}, {0.01, 0.1, 1}).verdict, TVerdict::Pass);
    EXPECT_EQ(verdict({400, 450, 300}, {0.01, 0.1, 5}).verdict, TVerdict::None);  // two judged
    const TComparison fail = verdict({400, 500, 470, 470}, {0.01, 0.1, 1, 1});
    EXPECT_EQ(fail.verdict, TVerdict::Fail);
    EXPECT_EQ(fail.judged, 4);
    EXPECT_NEAR(fail.largestPercent, 11.111, 1e-3);
    EXPECT_DOUBLE_EQ(fail.largestAtAmpere, 1e-4);
    EXPECT_EQ(ReferenceLogLine(fail, u','), QString::fromUtf8("Referenzvergleich n.i.O.: 4 Punkte, größte Abweichung 11,11 % bei 100,000 µA"));
    EXPECT_EQ(verdict({}, {}).verdict, TVerdict::None);
}
