// Hand-edited settings the program cannot use: the nearest valid value or the default
// in memory, the file as the operator wrote it, and one note naming each key.
#include "Config.h"
#include "ScopeInit.h"
#include "ScopeState.h"
#include "SerialSettings.h"
#include "SettingsCheck.h"
#include "SettingsModel.h"
#include "TempStation.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace orvex;

// Runs each loader over one station file full of unusable values (zero, negative, overflowing,
// non-numeric and "Inf") across four sections. It then checks the replacements held in memory,
// that each listed key is named in exactly one note, and that the file still holds every line as
// written.
TEST(SettingsRange, UnusableValuesAreReplacedAndNamed)
{
    const QByteArray file =
        "[ADCSetup]\r\nSamplefreqDC=0\r\nSamplefreqAC=-5\r\nResolution=300\r\nTriggerdir=-7\r\nPretrigger=2147483647\r\n"
        "Kopplung_A=9\r\nSense_B=0\r\nGain_Ch1=Inf\r\nOffset_Ch2=-2000000000\r\nZeitDCms=-2000000000\r\nZeitACms=100000\r\n"
        "[PROGRAMM]\r\nFehlerAnzeigezeitMs=-5\r\nHelligkeitMaximal=999\r\nStromlimitmax=-1\r\n"
        "[Threads]\r\nDelayafterscan=2147483647\r\n"
        "[MESSGERAET]\r\nBaudRate=schnell\r\nFlowControl=Rauch\r\nParity=Even\r\n";
    TempStation station(file);
    // Taken and dropped first, so notes left by earlier code cannot be counted below.
    TakeSettingProblems();
    ReadAdcSetup();
    const TMeasurementOptions o = LoadMeasurementSettings();
    const TOperatorSettings s = LoadOperatorSettings();
    TSerialSettings port;
    port.Load("MESSGERAET");

    // Read after ReadAdcSetup: for example, Resolution=300 is held as 12 and Triggerdir=-7 as 1.
    const TScopeState& scope = Scope();
    EXPECT_EQ(scope.SamplefreqDC, 312500);
    EXPECT_EQ(scope.SamplefreqAC, 127000);
    EXPECT_EQ(scope.Resolution, 12);
    EXPECT_EQ(scope.Triggerdir, 1);
    EXPECT_EQ(scope.Pretrigger, 1000);
    EXPECT_EQ(scope.Kopplung_A, 1);
    EXPECT_EQ(scope.Sense_B, 8);
    EXPECT_EQ(scope.Gain_Ch1, 1.0);
    EXPECT_EQ(scope.Offset_Ch2, -100);
    EXPECT_EQ(o.ZeitDCms, 11);
    EXPECT_EQ(o.ZeitACms, 1000);
    EXPECT_EQ(o.FehlerAnzeigezeitMs, 1000);
    EXPECT_EQ(o.HelligkeitMaximal, 255);
    EXPECT_EQ(o.Delayafterscan, 1000000);
    EXPECT_EQ(s.StromLimit.Max, 100);
    // Unknown words for the baud rate and the flow control fall back to "9600" and "None".
    EXPECT_EQ(port.BaudRate, "9600");
    EXPECT_EQ(port.FlowControl, "None");
    EXPECT_EQ(port.Parity, "Even");  // a word it knows stays

    const QStringList notes = TakeSettingProblems();
    for (const char* key : {"ADCSetup/SamplefreqDC=0", "ADCSetup/Resolution=300", "ADCSetup/Triggerdir=-7",
                            "ADCSetup/Pretrigger=2147483647", "ADCSetup/ZeitDCms=-2000000000", "ADCSetup/Gain_Ch1=Inf",
                            "PROGRAMM/FehlerAnzeigezeitMs=-5", "Threads/Delayafterscan=2147483647",
                            "MESSGERAET/BaudRate=schnell", "MESSGERAET/FlowControl=Rauch"}) {
        const QString k = QString::fromLatin1(key);
        // The trailing comma ends the match at the value, as in "ADCSetup/Resolution=300,
        // verwendet wird 12", so a longer value such as "=3000" would not count.
        EXPECT_EQ(std::count_if(notes.begin(), notes.end(), [&k](const QString& n) { return n.contains(k + ","); }), 1)
            << key << "\n" << notes.join('\n').toStdString();
    }
    EXPECT_TRUE(notes.contains(QString::fromUtf8("Ungültige Einstellung ADCSetup/Resolution=300, verwendet wird 12")));
    // Taking the notes empties the list, so a second take returns nothing.
    EXPECT_TRUE(TakeSettingProblems().isEmpty());  // each is told once

    // The file keeps every value as the operator wrote it.
    const QString text = station.text();
    // Every section and key line, split on CRLF, must reappear with its CRLF, so the loaders left
    // the written values untouched.
    for (const QString& line : QString::fromLatin1(file).split("\r\n", Qt::SkipEmptyParts))
        EXPECT_TRUE(text.contains(line + "\r\n")) << line.toStdString();
}
