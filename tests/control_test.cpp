// The operator's control of a measurement: change rule, panel mapping, start and
// stop, and the values the settings panel derives.
#include "MeasurementControl.h"
#include "PanelWindow.h"
#include "Startup.h"
#include "TempStation.h"
#include "TextFunctions.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <limits>

using namespace orvex;

namespace {

struct FakeHost : IControlHost {
    QStringList sent, errors;
    int clears = 0, limitClears = 0, resets = 0, clicks = 0, restyles = 0;
    TPanelView shown;
    void SendCommand(const QString& c) override { sent << c; }
    void ShowError(const QString& t) override { errors << t; }
    void ClearCurves(bool limits) override { ++clears, limitClears += limits; }
    void NewMeasurement() override { ++resets; }
    void ClickButton(int which) override { clicks = which; }
    void Restyle() override { ++restyles; }
    void ShowPanel(const TPanelView& v) override { shown = v; }
};

struct ControlFixture : ::testing::Test {
    TempStation station;
    TOperatorSettings s;
    TMeasurementState m;
    FakeHost host;
    TMeasurementControl c{s, m, host};
    TextFormats saved = Formats();
    void SetUp() override
    {
        Formats() = TextFormats();
        s = LoadOperatorSettings();
        c.UpdateSettingsDisplay();
    }
    void TearDown() override { Formats() = saved; }
};

}  // namespace

TEST(DigiPoti, ChangeRule)
{
    struct Case {
        int max, value, delta, result;
    } const cases[] = {
        {100, 98, 5, 100}, {100, 98, -200, 0}, {100, 120, 1, 100}, {100, 120, -1, 0},
        {12, 12, 1, 12},   {12, 0, -1, 0},     {1000, 250, 30, 280},
    };
    for (const Case& c : cases) {
        TDigiPoti p{c.max, 10, c.value};
        p.Change(c.delta);
        EXPECT_EQ(p.Value, c.result) << c.value << "+" << c.delta;
    }
}

TEST(RangeText, Split)
{
    int n = 0;
    QString u;
    EXPECT_TRUE(SplitRangeText(QString::fromUtf8("10 µA"), n, u));
    EXPECT_EQ(n, 10);
    EXPECT_EQ(u, QString::fromUtf8("µA"));
    EXPECT_TRUE(SplitRangeText(" 1 kV ", n, u));
    EXPECT_EQ(n, 1);
    EXPECT_EQ(u, "kV");
    EXPECT_FALSE(SplitRangeText("0,5 mA", n, u));
    EXPECT_FALSE(SplitRangeText("mA", n, u));
    EXPECT_EQ(DecimalsForRange(100), 1);
    EXPECT_EQ(DecimalsForRange(20), 2);
    EXPECT_EQ(DecimalsForRange(5), 3);
}

TEST_F(ControlFixture, DefaultsAndDerivedValues)
{
    const TPanelView& v = host.shown;
    EXPECT_EQ(v.stromBereich.text, QString::fromUtf8("10 µA"));
    EXPECT_EQ(v.stromLimit.text, "80 % ");
    EXPECT_TRUE(v.stromLimit.selected);
    EXPECT_FALSE(v.stromBereich.selected);
    EXPECT_EQ(v.spannungsBereich.text, "200 V");
    EXPECT_EQ(v.messrate.text, "1 aus 1");
    EXPECT_EQ(v.messElement.text, "Aus");
    EXPECT_EQ(v.sollwert.text, "2 % ");
    EXPECT_EQ(v.startwert.text, "1 % ");
    EXPECT_EQ(v.schrittweite.text, "1,0 % ");
    EXPECT_TRUE(m.AutostartModus);  // DAktiv defaults to 1

    struct Case {
        int ir, vr, element, limit;
        int iScale, uScale;
        const char* iUnit;
        double iLimit;
        int iDecimals;
        double yMin, yMax, xMin, xMax;
        bool unitChange, acChange;  // against the case before
    } const cases[] = {
        {12, 2, 1, 80, 100, 1, "mA", 80.0, 1, -2.0, 102.0, -0.02, 1.02, true, false},
        {1, 0, 2, 50, 20, 200, "µA", 10.0, 2, -0.4, 20.4, -4.0, 204.0, true, false},
        {8, 5, 5, 100, 5, 10, "mA", 5.0, 3, -5.1, 5.1, -10.2, 10.2, true, true},  // " ~ ": symmetric axes
        {9, 5, 1, 100, 10, 10, "mA", 10.0, 2, -0.2, 10.2, -0.2, 10.2, false, true},
        {9, 5, 1, 50, 10, 10, "mA", 5.0, 2, -0.2, 10.2, -0.2, 10.2, false, false},
    };
    for (const Case& k : cases) {
        s.Strombereich.Value = k.ir;
        s.SpannungsBereich.Value = k.vr;
        s.MessElement.Value = k.element;
        s.StromLimit.Value = k.limit;
        host.limitClears = 0;
        m.ScopeNeuInit = false;  // as the acquisition thread leaves it after a set-up
        c.UpdateSettingsDisplay();
        const std::string what = std::to_string(k.ir) + "/" + std::to_string(k.vr) + "/" + std::to_string(k.element);
        EXPECT_EQ(m.StromBereichWert, k.iScale) << what;
        EXPECT_EQ(m.SpannungsBereichWert, k.uScale) << what;
        EXPECT_EQ(m.StromEinheit.get(), k.iUnit) << what;
        EXPECT_DOUBLE_EQ(m.StromGrenze, k.iLimit) << what;
        EXPECT_EQ(v.stromNachkomma, k.iDecimals) << what;
        EXPECT_DOUBLE_EQ(v.yMin, k.yMin) << what;
        EXPECT_DOUBLE_EQ(v.yMax, k.yMax) << what;
        EXPECT_DOUBLE_EQ(v.xMin, k.xMin) << what;
        EXPECT_DOUBLE_EQ(v.xMax, k.xMax) << what;
        EXPECT_EQ(m.Wechselspannung, k.element == 5) << what;
        EXPECT_EQ(m.NegativePolaritaet, k.element == 2) << what;
        // A unit change clears curve, limits and characteristic; entering or leaving
        // " ~ " asks the acquisition to set the scope up anew.
        EXPECT_EQ(host.limitClears, k.unitChange ? 1 : 0) << what;
        EXPECT_EQ(m.ScopeNeuInit, k.acChange) << what;
    }
}

// After the setup dialog: the scope is set up anew and the chart styled anew, not at
// the next program start.
TEST_F(ControlFixture, ApplySetupTakesEffectAtOnce)
{
    m.ScopeNeuInit = false;
    c.ApplySetup();
    EXPECT_TRUE(m.ScopeNeuInit);
    EXPECT_EQ(host.restyles, 1);
}

TEST_F(ControlFixture, KnobDAndSetpointTexts)
{
    s.SpannungsSollwertManuell.Value = 255;
    s.SpannungsSchrittweite.Value = 15;
    s.DAktiv = 2;
    c.UpdateSettingsDisplay();
    EXPECT_EQ(host.shown.sollwert.text, "25 % ");
    EXPECT_EQ(host.shown.schrittweite.text, "1,5 % ");
    EXPECT_TRUE(m.AutostartModus);  // state 2 keeps the mode
    c.ToggleD();                    // 2 -> 0: manual
    EXPECT_FALSE(m.AutostartModus);
    EXPECT_TRUE(host.shown.manuellActive);
    c.ToggleD();  // 0 -> 1: autostart
    EXPECT_TRUE(m.AutostartModus);
    EXPECT_EQ(m.SollwertManuell, 255);
}

TEST_F(ControlFixture, StartStop)
{
    c.StartStop();  // element "Aus": refused, nothing sent
    EXPECT_EQ(host.errors, QStringList{QString::fromUtf8("Wählen Sie ein Messelement aus !")});
    EXPECT_TRUE(host.sent.isEmpty());

    s.MessElement.Value = 1;
    m.GrenzwertAusgeloest = true;
    c.StartStop();  // autostart: start value first, then on
    EXPECT_EQ(host.sent, (QStringList{"S10", "O"}));
    EXPECT_EQ(m.RampenSollwert, 10);
    EXPECT_FALSE(m.GrenzwertAusgeloest);
    EXPECT_EQ(host.resets, 1);

    host.sent.clear();
    s.DAktiv = 0;
    c.UpdateSettingsDisplay();
    c.StartStop();  // manual: only on
    EXPECT_EQ(host.sent, QStringList{"O"});

    host.sent.clear();
    m.MessungAktiv = true;
    s.MessElement.Value = 0;
    c.StartStop();  // running: only off, whatever the element
    EXPECT_EQ(host.sent, QStringList{"X"});
}

TEST_F(ControlFixture, PanelEventsReachTheSettings)
{
    struct Step {
        const char* line;
        QStringList sent;
    };
    s.AAktiv = 0;
    s.CAktiv = 1;
    s.DAktiv = 0;
    const Step steps[] = {
        {"A+5", {"IR1"}},                // a range moves one entry whatever the count
        {"A0", {"IR2"}},                 // no minus sign: upwards
        {"A-", {"IR1"}},
        {"C+1", {"BR1"}},
        {"D+2", {"S45"}},                // 25 + 2 x 10 tenths
        {"B", {}},                       // toggle: B back to the range
        {"B+1", {"VR1"}},
        {"C", {}},                       // toggle: C to the rate
        {"C+3", {"RR1"}},
        {"a", {}},
        {"S1", {}},
    };
    for (const Step& st : steps) {
        host.sent.clear();
        HandlePanelEvent(ParsePanelLine(st.line), c);
        EXPECT_EQ(host.sent, st.sent) << st.line;
    }
    HandlePanelEvent(ParsePanelLine("A"), c);  // toggle A to the limit
    HandlePanelEvent(ParsePanelLine("A-3"), c);
    EXPECT_EQ(s.StromLimit.Value, 77);
    EXPECT_TRUE(station.text().contains("Stromlimit=77\r\n"));
    s.DAktiv = 2;
    HandlePanelEvent(ParsePanelLine("D+2"), c);
    EXPECT_EQ(s.SpannungsSchrittweite.Value, 12);
    s.DAktiv = 1;
    HandlePanelEvent(ParsePanelLine("Dx"), c);
    EXPECT_EQ(s.SpannungsStartwert.Value, 20);
    c.FTastenbelegung = 3;
    HandlePanelEvent(ParsePanelLine("F"), c);
    EXPECT_EQ(host.clicks, 3);
}

// A noisy panel line with an enormous count turns a knob all the way in its own
// direction, never the other way round.
TEST_F(ControlFixture, HugePanelCountsKeepTheirDirection)
{
    s.AAktiv = s.BAktiv = s.CAktiv = 1;
    s.DAktiv = 0;
    struct Knob {
        char letter;
        TDigiPoti* poti;
        bool byCount;  // the element moves one entry per turn, the others by the count
    } const knobs[] = {{'A', &s.StromLimit, true}, {'B', &s.SpannungsLimit, true}, {'C', &s.MessElement, false},
                       {'D', &s.SpannungsSollwertManuell, true}};
    for (const Knob& k : knobs)
        for (const char* count : {"2147483647", "214748365", "1001"}) {
            for (int start : {1, k.poti->Max - 1, std::numeric_limits<int>::max() - 5}) {
                k.poti->Value = start;
                HandlePanelEvent(ParsePanelLine(QByteArray(1, k.letter) + "-" + count), c);
                EXPECT_LE(k.poti->Value, start) << k.letter << "-" << count << " from " << start;
                if (k.byCount) EXPECT_EQ(k.poti->Value, 0) << k.letter << "-" << count;
                const int up = start > k.poti->Max ? 1 : start;
                k.poti->Value = up;
                HandlePanelEvent(ParsePanelLine(QByteArray(1, k.letter) + "+" + count), c);
                EXPECT_GE(k.poti->Value, up) << k.letter << "+" << count << " from " << up;
                if (k.byCount) EXPECT_EQ(k.poti->Value, k.poti->Max) << k.letter << "+" << count;
            }
        }
    // What reaches the instrument for the setpoint knob: 0 and the maximum, never the reverse.
    host.sent.clear();
    HandlePanelEvent(ParsePanelLine("D-214748365"), c);
    HandlePanelEvent(ParsePanelLine("D+214748365"), c);
    EXPECT_EQ(host.sent, (QStringList{"S0", "S1000"}));
}
