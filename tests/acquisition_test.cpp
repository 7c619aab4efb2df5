// Evaluation of a record, the limit trip, the characteristic store, the ring's
// hand-over and the sampling set-up.
#include "AcquisitionThread.h"
#include "EvaluateReference.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

using namespace orvex;

namespace {

struct FakeHost : IAcquisitionHost {
    std::vector<std::string> sent, lines;
    std::vector<TLimitTrip> trips;
    void SendCommand(const std::string& c) override { sent.push_back(c); }
    void ShowLimitError(const TLimitTrip& t) override { trips.push_back(t); }
    void LogLine(const std::string& l) override { lines.push_back(l); }
};

struct EvalFixture : ::testing::Test {
    TLibTiePie lib;  // nothing bound: the scope reads as idle
    TScopeState scope;
    TMeasurementState m;
    TAcquisitionShared shared;
    FakeHost host;
    TAcquisitionSettings settings;
    std::unique_ptr<THS3Thread> thread;

    void SetUp() override
    {
        scope.SamplefreqDC = 1000.0;  // 1 ms per sample: times are indices
        m.StromBereichWert = 10;
        m.SpannungsBereichWert = 10;
        m.StromGrenze = 1e9;
        m.SpannungsGrenze = 1e9;
        m.MessungAktiv = true;
        make();
    }
    void make() { thread = std::make_unique<THS3Thread>(lib, scope, m, shared, host, settings); }
    // Loads raw samples; with factor 1 the record's values are the raw ones.
    void load(std::vector<float> u, std::vector<float> i)
    {
        scope.RecordLength = int(u.size());
        std::copy(u.begin(), u.end(), thread->RawU.begin());
        std::copy(i.begin(), i.end(), thread->RawI.begin());
    }
    const TSample& slot0() const { return shared.Ring.Slots[0]; }
};

}  // namespace

TEST_F(EvalFixture, OneSampleRecord)
{
    load({2.0f}, {1.0f});
    thread->Evaluate(0, 1.0, 1.0);
    EXPECT_EQ(slot0().KIndex, 0);
    EXPECT_EQ(slot0().MaxSchritt, 0.0);
    EXPECT_DOUBLE_EQ(slot0().DauerMs, 1.0);
    // A frequency of 0 (a scope that reports none): the first sample is still at 0 ms.
    scope.SamplefreqDC = 0;
    thread->Evaluate(0, 1.0, 1.0);
    EXPECT_EQ(slot0().T[0], 0.0);
}

// The readers of the store get only entries a record wrote: none at program start,
// where the index names entry 0 before any record, and none after a reset until the
// thread publishes its point.
TEST_F(EvalFixture, ReadersGetOnlyWrittenPoints)
{
    ASSERT_EQ(shared.KennpunktIndex, 0);
    EXPECT_TRUE(shared.StoredPoints().U.empty());
    shared.KennpunktIndex = -1;
    load({0, 3, 1}, {0, 2, 0});
    const int j = thread->Evaluate(0, 1.0, 1.0);
    EXPECT_TRUE(shared.StoredPoints().U.empty());
    shared.KennpunktIndex = j;
    const auto points = shared.StoredPoints();
    EXPECT_EQ(points.U, std::vector<double>{3.0});
    EXPECT_EQ(points.I, std::vector<double>{2.0});
}

TEST_F(EvalFixture, ChoiceOfK)
{
    //        index: 0  1  2  3  4  5  6  7  8  9
    const std::vector<float> u{0, 1, 5, 2, 5, 1, 0, 0, 0, 0};
    struct Case {
        int method;
        std::vector<float> i;
        int K;
    } const cases[] = {
        {2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},  // equal voltage maxima: the first
        {3, {0, 0, 0, 0, 0, 0, 3, 3, 0, 0}, 6},  // current maximum
        {0, {0, 0, 0, 0, 9, 0, 0, 0, 0, 0}, 2},  // current maximum at 4 ms exactly: voltage maximum
        {0, {0, 0, 0, 0, 0, 0, 0, 0, 9, 0}, 2},  // at 8 ms exactly: voltage maximum
        {0, {0, 0, 0, 0, 0, 0, 9, 0, 0, 0}, 6},  // strictly between: the radius candidate
        {1, {0, 0, 0, 0, 0, 0, 0, 0, 0, 6}, 9},  // farthest from the origin
        {7, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, 2},  // unknown method: voltage maximum
    };
    for (const Case& c : cases) {
        m.MAxMethode = c.method;
        load(u, c.i);
        thread->Evaluate(0, 1.0, 1.0);
        EXPECT_EQ(slot0().KIndex, c.K) << "method " << c.method;
    }
}

TEST_F(EvalFixture, LimitTrip)
{
    struct Case {
        float u, i;
        bool autostart, messung;
        std::vector<std::string> sent;
        std::string over;  // the quantities the trip names
    } const cases[] = {
        {5.0f, 0.5f, false, true, {}, ""},  // equal to the limits: no trip
        {std::nextafter(5.0f, 6.0f), 0.1234f, false, true, {"X"}, "U"},
        {4.0f, std::nextafter(0.5f, 1.0f), false, true, {"X"}, "I"},
        {6.0f, 0.6f, true, true, {"X", "S0"}, "UI"},
        {6.0f, 0.6f, false, false, {}, ""},  // not measuring: no effect
    };
    m.SpannungsGrenze = 5.0;
    m.StromGrenze = 0.5;
    for (const Case& c : cases) {
        host = FakeHost();
        m.GrenzwertAusgeloest = false;
        m.AutostartModus = c.autostart;
        m.MessungAktiv = c.messung;
        load({0, c.u, 1}, {0, c.i, 0});
        thread->Evaluate(0, 1.0, 1.0);
        EXPECT_EQ(m.GrenzwertAusgeloest, !c.over.empty()) << c.u;
        EXPECT_EQ(host.sent, c.sent) << c.u;
        ASSERT_EQ(host.trips.size(), c.over.empty() ? 0u : 1u) << c.u;
        if (c.over.empty()) continue;
        const TLimitTrip& t = host.trips[0];
        EXPECT_EQ(std::string(t.voltage ? "U" : "") + (t.current ? "I" : ""), c.over) << c.u;
        EXPECT_EQ(t.U, double(c.u));
        EXPECT_EQ(t.I, double(c.i));
        EXPECT_EQ(t.SpannungsGrenze, 5.0);
        EXPECT_EQ(t.StromGrenze, 0.5);
        EXPECT_EQ(t.BereichI, 10.0);
    }
    m.StromGrenze = 1e9;
    settings.DecimalMark = ',';
    m.MessungAktiv = true;
    host = FakeHost();
    m.GrenzwertAusgeloest = false;
    load({0, 6.5f, 1}, {0, 0.1234f, 0});
    thread->Evaluate(0, 1.0, 1.0);
    ASSERT_EQ(host.lines.size(), 1u);
    EXPECT_EQ(host.lines[0], "Grenzwertüberschreitung K=1 X=6,5000 y=0,1234");
}

TEST_F(EvalFixture, CharacteristicStore)
{
    shared.KennpunktIndex = -1;
    load({0, 3, 1}, {0, 2, 0});
    m.Sollwert = 10;
    int j = thread->Evaluate(0, 1.0, 1.0);
    EXPECT_EQ(j, 0);  // after a reset the first point goes to entry 0
    shared.KennpunktIndex = j;
    EXPECT_EQ(thread->Evaluate(0, 1.0, 1.0), 1);  // j < 1: always a new point
    shared.KennpunktIndex = 1;
    EXPECT_EQ(thread->Evaluate(0, 1.0, 1.0), 1);  // same point, same setpoint: nothing new
    m.Sollwert = 20;
    EXPECT_EQ(thread->Evaluate(0, 1.0, 1.0), 2);  // a changed setpoint alone adds one

    // Full store: the oldest entry drops, the newest lands at 9999.
    for (int k = 3; k < kMaxKennpunkte; ++k) shared.Kennpunkte.Add(k - 1, k, k, 0, "V", "A");
    shared.KennpunktIndex = 9999;
    load({0, 77, 1}, {0, 2, 0});
    EXPECT_EQ(thread->Evaluate(0, 1.0, 1.0), 9999);
    const auto copy = shared.Kennpunkte.Copy(10000);
    EXPECT_EQ(copy.U[9999], 77.0);
    EXPECT_EQ(copy.U[9998], 9999.0);
    EXPECT_EQ(copy.U[0], 3.0);  // entry 0 (3.0 before) dropped; entry 1 moved down

    m.KennlinieAnzeigen = false;  // read at every record: no new thread needed
    shared.KennpunktIndex = 5;
    EXPECT_EQ(thread->Evaluate(0, 1.0, 1.0), 5);
}

// The same bits: a record must not depend on the processor it was evaluated on.
::testing::AssertionResult SameBits(double fast, double ref)
{
    if (std::bit_cast<std::uint64_t>(fast) == std::bit_cast<std::uint64_t>(ref)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << std::hexfloat << fast << " against " << ref;
}

// The processor path this run takes (the test runs again under qemu as an AVX2-only
// and as a baseline processor) gives the record of the plain loop, bit for bit, also
// at scale factors where a step's square overflows or underflows.
TEST(Evaluate, EveryPathMatchesTheReference)
{
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.f, 0.01f);
    struct Block {
        const char* what;
        std::vector<float> u, i;
    };
    std::vector<Block> blocks;
    for (int n : {1, 2, 3438, 50000}) {
        Block b{"noisy", std::vector<float>(n), std::vector<float>(n)};
        for (int k = 0; k < n; ++k) {
            const float s = std::sin(float(M_PI) * k / float(n));
            b.u[k] = 7.0f * s + noise(rng);
            b.i[k] = 6.0f * std::pow(s, 20.f) + noise(rng);
        }
        blocks.push_back(b);
    }
    blocks.push_back({"flat", std::vector<float>(3438, 1.25f), std::vector<float>(3438, 0.5f)});
    Block clipped{"clipped", std::vector<float>(3438), std::vector<float>(3438)};
    for (int k = 0; k < 3438; ++k) {
        clipped.u[k] = std::min(8.0f * std::sin(float(M_PI) * k / 3438.f), 7.998f);  // at the top of the input
        clipped.i[k] = k > 1000 && k < 2400 ? 7.998f : 0.0f;
    }
    blocks.push_back(clipped);
    Block nan{"NaN", blocks[2].u, blocks[2].i};
    nan.i[1717] = std::nanf("");
    blocks.push_back(nan);
    Block inf{"Inf", blocks[2].u, blocks[2].i};
    inf.u[3] = INFINITY;
    blocks.push_back(inf);

    struct Scale {
        const char* what;
        double fU, fI;
        std::vector<int> methods;  // the radius method quantises to integers: sane ranges only
    };
    const Scale scales[] = {{"", 1000.0 / 7.5, 1.0 / 7.5 * 1.01, {0, 1, 2, 3}},
                            {" huge scale", 1e300, 3e299, {2, 3}},  // squares overflow
                            {" tiny scale", 1e-160, 3e-161, {2, 3}}};  // squares underflow
    for (const auto& [scaleName, fU, fI, methods] : scales)
        for (const Block& b : blocks)
            for (int method : methods) {
                TEvalInputs in;
                in.rawU = b.u.data();
                in.rawI = b.i.data();
                in.N = int(b.u.size());
                in.Samplefreq = 312500;
                in.fU = fU;
                in.fI = fI;
                in.OffsetCh1 = 0;
                in.OffsetCh2 = 1;
                in.MAxMethode = method;
                in.BereichU = 1000;
                in.BereichI = 1;
                TSample fast, ref;
                const std::string what = std::string(b.what) + scaleName + " N=" + std::to_string(in.N) + " method " +
                                         std::to_string(method) + " on " + EvaluationPath();
                const bool usable = EvaluateRecordReference(in, ref);
                ASSERT_EQ(EvaluateRecord(in, fast), usable) << what;
                if (!usable) {
                    EXPECT_EQ(fast.Samplesize, 0) << what << ": a record that is not usable stays untouched";
                    continue;
                }
                EXPECT_EQ(fast.KIndex, ref.KIndex) << what;
                EXPECT_EQ(fast.UMax, ref.UMax) << what;
                EXPECT_EQ(fast.UMin, ref.UMin) << what;
                EXPECT_EQ(fast.IMax, ref.IMax) << what;
                EXPECT_EQ(fast.IMin, ref.IMin) << what;
                EXPECT_EQ(fast.DauerMs, ref.DauerMs) << what;
                for (int k = 0; k < in.N; ++k) {
                    ASSERT_EQ(fast.U[k], ref.U[k]) << what;
                    ASSERT_EQ(fast.I[k], ref.I[k]) << what;
                    ASSERT_EQ(fast.T[k], ref.T[k]) << what;
                    ASSERT_TRUE(SameBits(fast.Schritt[k], ref.Schritt[k])) << what << " step " << k;
                }
                EXPECT_TRUE(SameBits(fast.MaxSchritt, ref.MaxSchritt)) << what;
            }
}

// A block holding a sample that is not a number: no record, no point, the output off,
// one line in the info window for the whole run.
TEST_F(EvalFixture, NonFiniteSamplesSwitchOff)
{
    m.AutostartModus = true;
    shared.KennpunktIndex = 3;
    load({0, 1, std::nanf(""), 1}, {0, 1, 1, 0});
    EXPECT_EQ(thread->Evaluate(0, 1.0, 1.0), THS3Thread::kUnusable);
    EXPECT_TRUE(m.GrenzwertAusgeloest);
    EXPECT_EQ(host.sent, (std::vector<std::string>{"X", "S0"}));
    EXPECT_EQ(host.lines, std::vector<std::string>{"Ungültige Messwerte"});
    EXPECT_EQ(slot0().Samplesize, 0);
    m.GrenzwertAusgeloest = false;
    load({0, INFINITY, 2, 1}, {0, 1, 1, 0});
    EXPECT_EQ(thread->Evaluate(0, 1.0, 1.0), THS3Thread::kUnusable);
    EXPECT_EQ(host.lines.size(), 1u);  // once per run
    load({0, 1, 2, 1}, {0, 1, 1, 0});
    EXPECT_EQ(thread->Evaluate(0, 1.0, std::numeric_limits<double>::infinity()), THS3Thread::kUnusable);
}

TEST(SampleRing, ShownRecordIsNeverRewritten)
{
    TSampleRing ring;
    int last = -1;
    for (int k = 0; k < 3; ++k) {
        const int s = ring.BeginWrite(last);
        ring.EndWrite(s);
        ring.Publish(s);
        last = s;
    }
    EXPECT_EQ(last, 2);
    EXPECT_EQ(ring.TakeNewest(), 2);
    EXPECT_EQ(ring.TakeNewest(), -1);  // nothing new
    // Around the ring: slot 2 is on screen, so the writer passes it by.
    std::vector<int> written;
    for (int k = 0; k < 12; ++k) {
        const int s = ring.BeginWrite(last);
        written.push_back(s);
        ring.EndWrite(s);
        last = s;
    }
    EXPECT_EQ(std::count(written.begin(), written.end(), 2), 0);
    EXPECT_EQ(written.front(), 3);
    EXPECT_EQ(written[6], 9);
    EXPECT_EQ(written[7], 0);
    EXPECT_EQ(written[9], 3);  // 1, then 2 skipped
    ring.Reset();
    EXPECT_EQ(ring.BeginWrite(ring.LastSlot), 0);  // the first record after a start goes to slot 0
}

// ---- sampling set-up against a scripted scope ----
namespace fake {
double frequency = 0, preRatio = -1;
std::uint64_t length = 0, lengthCap = 1u << 20;
double SetFreq(TpHandle, double f) { return frequency = f; }
double GetFreq(TpHandle) { return frequency; }
std::uint64_t SetLen(TpHandle, std::uint64_t l) { return length = std::min(l, lengthCap); }
std::uint64_t GetLen(TpHandle) { return length; }
double SetPre(TpHandle, double r) { return preRatio = r; }
}  // namespace fake

TEST(Sampling, RecordLengthAndFrequency)
{
    EXPECT_EQ(RecordLengthFor(312500, 11, 0), 3438);  // 3437.5: halves to even
    EXPECT_EQ(RecordLengthFor(312500, 13, 0), 4062);  // 4062.5: halves to even, downwards
    EXPECT_EQ(RecordLengthFor(127000, 21, 0), 2667);
    EXPECT_EQ(RecordLengthFor(5e6, 11, 0), 50000);    // capped
    EXPECT_EQ(RecordLengthFor(312500, 11, 10), 3782); // 3438 x 1.1 = 3781.8
    EXPECT_DOUBLE_EQ(PreSampleRatio(25), 0.2);
    // An enormous pre-trigger share cannot wrap round to a short or negative record.
    EXPECT_EQ(RecordLengthFor(312500, 11, std::numeric_limits<int>::max()), 50000);
    EXPECT_GT(PreSampleRatio(std::numeric_limits<int>::max()), 0.99);

    TLibTiePie lib;
    lib.pScpSetSampleFrequency = fake::SetFreq;
    lib.pScpGetSampleFrequency = fake::GetFreq;
    lib.pScpSetRecordLength = fake::SetLen;
    lib.pScpGetRecordLength = fake::GetLen;
    lib.pScpSetPreSampleRatio = fake::SetPre;
    TScopeState s;
    s.SampleFreqMax = 200000;  // below the DC request: lowered before it is asked for
    SetupSampling(lib, s, false);
    EXPECT_EQ(fake::frequency, 200000);
    EXPECT_EQ(s.SamplefreqDC, 200000);
    EXPECT_EQ(s.RecordLength, 2200);
    s.SampleFreqMax = 1e9;
    SetupSampling(lib, s, true);
    EXPECT_EQ(s.RecordLength, 2667);
    EXPECT_EQ(fake::preRatio, -1);  // no pre-trigger: the ratio is left alone
    s.SamplefreqDC = 10e6;          // 110,000 samples asked for: 50,000 requested
    fake::lengthCap = 60000;
    SetupSampling(lib, s, false);
    EXPECT_EQ(fake::length, 50000u);
    fake::length = 60000;  // a device that answers more than the records hold
    lib.pScpSetRecordLength = [](TpHandle, std::uint64_t) -> std::uint64_t { return fake::length; };
    SetupSampling(lib, s, false);
    EXPECT_EQ(s.RecordLength, 50000);
}

TEST(ScopeStatus, Texts)
{
    EXPECT_STREQ(StatusText(2), "One of the parameters of the last called function was within the valid Sense but not available. The closest valid value is set.");
    EXPECT_STREQ(StatusText(-30), "");
    EXPECT_STREQ(StatusText(-31), "A measurement is already running.");
    EXPECT_STREQ(StatusText(0), "");
    EXPECT_EQ(FormatFixed(2.5, 4, ','), "2,5000");
}
