/*
 * Loads section ADCSetup into the shared scope state, then opens and sets up the first
 * oscilloscope the library lists. ReadAdcSetup must run first, because InitScope uses the stored
 * trigger direction when it sets the EXT 1 input. ReadAdcSetup also clears ScopeReady, and only a
 * successful open sets it again. If no oscilloscope opens, the operator sees the end notice and
 * the program end is requested.
 */
#include "ScopeInit.h"

#include "AdcWindow.h"
#include "Config.h"
#include "MessageWindow.h"
#include "ScopeState.h"
#include "SettingsCheck.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "Timing.h"
#include "Translate.h"

#include <QApplication>

namespace orvex {
namespace {

QString versionText(std::uint64_t v)
{
    return QStringLiteral("%1.%2.%3.%4").arg(v >> 48).arg((v >> 32) & 0xFFFF).arg((v >> 16) & 0xFFFF).arg(v & 0xFFFF);
}

// Sample periods in nanoseconds that InitScope asks the device about; 1e9 / p gives hertz, so 20
// ns is 50 MHz and 100000000 ns is 10 Hz.
const int kPeriodsNs[] = {20, 40, 80, 100, 200, 400, 500, 800, 1000, 2000, 4000, 5000, 8000, 10000, 20000, 40000, 50000,
                          80000, 100000, 200000, 400000, 500000, 800000, 1000000, 2000000, 4000000, 5000000, 8000000,
                          10000000, 20000000, 40000000, 50000000, 80000000, 100000000};

}  // namespace

void ReadAdcSetup()
{
    TScopeState& s = Scope();
    const QString A = QStringLiteral("ADCSetup");
    // Values the scope cannot take are replaced by the nearest valid one or the
    // default (the file keeps them); the operator is told once.
    auto integer = [&A](const char* key, int def) { return IniReadInteger(A, QLatin1String(key), def); };
    // A value counts as valid only when it equals one of the listed ones, and CheckSetting gets
    // that verdict with the fallback: a stored Resolution of 10 is not in {8, 12, 14, 16} and
    // becomes 12.
    auto oneOf = [&A](const char* key, int value, std::initializer_list<int> valid, int def) {
        return CheckSetting(A, QLatin1String(key), value, std::find(valid.begin(), valid.end(), value) != valid.end(), def);
    };
    // The percentage by which a record is lengthened before the trigger, kept between 0 and 1000.
    s.Pretrigger = ClampSetting(A, QStringLiteral("Pretrigger"), integer("Pretrigger", 0), 0, 1000);
    s.Resolution = std::uint8_t(oneOf("Resolution", integer("Resolution", 12), {8, 12, 14, 16}, 12));
    s.Kopplung_A = std::uint8_t(oneOf("Kopplung_A", integer("Kopplung_A", 1), {1, 2}, 1));
    s.Kopplung_B = std::uint8_t(oneOf("Kopplung_B", integer("Kopplung_B", 1), {1, 2}, 1));
    // Each sense is read once, so the check and the stored value see the same number; a zero or
    // negative range falls back to 8.
    const int senseA = integer("Sense_A", 8), senseB = integer("Sense_B", 8);
    s.Sense_A = CheckSetting(A, QStringLiteral("Sense_A"), senseA, senseA > 0, 8);
    s.Sense_B = CheckSetting(A, QStringLiteral("Sense_B"), senseB, senseB > 0, 8);
    integer("Offset_A", 0);
    integer("Offset_B", 0);
    s.Triggerdir = std::uint8_t(oneOf("Triggerdir", integer("Triggerdir", 1), {0, 1, 2}, 1));
    // A direction of 0 passes the list check but is stored as 1.
    if (s.Triggerdir == 0) s.Triggerdir = 1;
    s.Offset_Ch1 = ClampSetting(A, QStringLiteral("Offset_Ch1"), integer("Offset_Ch1", 0), -100, 100);
    s.Offset_Ch2 = ClampSetting(A, QStringLiteral("Offset_Ch2"), integer("Offset_Ch2", 0), -100, 100);
    s.Gain_Ch1 = ClampSetting(A, QStringLiteral("Gain_Ch1"), IniReadFloat(A, QStringLiteral("Gain_Ch1"), 1.0), 1e-6, 1e6, 1.0);
    s.Gain_Ch2 = ClampSetting(A, QStringLiteral("Gain_Ch2"), IniReadFloat(A, QStringLiteral("Gain_Ch2"), 1.0), 1e-6, 1e6, 1.0);
    const int ac = integer("SamplefreqAC", 127000), dc = integer("SamplefreqDC", 312500);
    s.SamplefreqAC = CheckSetting(A, QStringLiteral("SamplefreqAC"), ac, ac > 0, 127000);
    s.SamplefreqDC = CheckSetting(A, QStringLiteral("SamplefreqDC"), dc, dc > 0, 312500);
    s.ScopeReady = false;
}

// info may be null; every log line is then dropped and no window is shown. Returns false only on
// the path where no scope handle was obtained, after the program end has been requested.
bool InitScope(TFoADC* info, bool debugModus)
{
    const TLibTiePie& lib = LibTiePie();
    TScopeState& s = Scope();
    auto log = [info](const QString& line) {
        if (info) info->LogLine(line);
    };
    const TLogLine logStd = [log](const std::string& l) { log(QString::fromStdString(l)); };
    if (debugModus && info) info->ShowPlaced();
    ReadAdcSetup();
    if (!lib.LibIsInitialized()) {
        ShowError(TranslateText(QStringLiteral("LibTiepie konnte nicht initialisiert werden.")), 0, true);
        return true;
    }
    CheckStatus(lib, logStd);
    log(QStringLiteral("LibTiePie version: ") + versionText(lib.LibGetVersion()));
    log(QString());
    // Refreshes the device list, so that index 0 below names a device present now.
    lib.LstUpdate();
    s.DeviceName = ReadDeviceName(lib);
    log(QString::fromStdString(s.DeviceName));
    s.SerialNumber = lib.LstDevGetSerialNumber(IDKIND_INDEX, 0u);
    // A handle of 0 means the first listed device could not be opened as an oscilloscope, and
    // leads to the end sequence below.
    s.ScopeHandle = lib.LstOpenOscilloscope(IDKIND_INDEX, 0u);
    const bool ready = s.ScopeHandle != 0;
    if (ready) {
        const TpHandle h = s.ScopeHandle;
        const std::uint32_t cal = lib.LstDevGetCalibrationDate(IDKIND_INDEX, 0u);
        s.CalibrationDate = cal;
        log(QStringLiteral(" Vendor ID:  ") + QString::number(lib.LstDevGetVendorId(IDKIND_INDEX, 0u)));
        log(QStringLiteral(" Product ID: ") + QString::number(lib.LstDevGetProductId(IDKIND_INDEX, 0u)));
        log(QStringLiteral(" Serial No:  ") + QString::number(s.SerialNumber));
        log(QStringLiteral(" Driver version: ") + versionText(lib.LstDevGetDriverVersion(IDKIND_INDEX, 0u)));
        log(QStringLiteral(" Firmware version: ") + versionText(lib.LstDevGetFirmwareVersion(IDKIND_INDEX, 0u)));
        // Year in the upper 16 bits, then month and day as one byte each, printed as
        // year-month-day.
        log(QStringLiteral(" Calibration date: %1-%2-%3").arg(cal >> 16).arg((cal >> 8) & 0xFF).arg(cal & 0xFF));
        log(QString());
        log(QStringLiteral("Init ADCs"));
        lib.ScpSetMeasureMode(h, MM_BLOCK);
        s.SampleFreqMax = lib.ScpGetSampleFrequencyMax(h);
        log(QStringLiteral("Sample frequency Max: ") + FloatToTextShortest(s.SampleFreqMax));
        // When the device has no EXT 1, the index is the invalid marker and the input is left
        // untouched.
        s.TriggerInput = lib.DevTrGetInputIndexById(h, TIID_EXT1);
        const bool noExt1 = s.TriggerInput == LIBTIEPIE_TRIGGERIO_INDEX_INVALID;
        if (!noExt1) {
            lib.DevTrInSetEnabled(h, s.TriggerInput, TpBool(1));
            lib.DevTrInSetKind(h, s.TriggerInput, std::uint64_t(s.Triggerdir));
        }
        lib.ScpChSetEnabled(h, std::uint16_t(0), TpBool(1));
        lib.ScpChSetEnabled(h, std::uint16_t(1), TpBool(1));
        // Set-up uses 12 bits here; StartScope applies the configured Resolution before the first
        // block.
        lib.ScpSetResolution(h, std::uint8_t(12));
        s.RecordLengthMax = lib.ScpGetRecordLengthMax(h);
        log(QStringLiteral("Samplesize Max  : ") + QString::number(s.RecordLengthMax));
        log(QStringLiteral(" "));
        log(QStringLiteral("Samplefrequenzen "));
        // Asks only which frequency the device would use for each period, without setting it.
        for (int p : kPeriodsNs) {
            const double f = lib.ScpVerifySampleFrequency(h, 1e9 / p);
            log(QStringLiteral("   ") + QString::number(p) + QStringLiteral(" ns = ") + FloatToTextDigits(f, 2) +
                QStringLiteral(" Hz"));
        }
        // Without EXT 1 no pulse reaches the scope: said last, so that it stays in view.
        if (noExt1) log(QStringLiteral("Triggereingang EXT 1 nicht gefunden"));
        s.ScopeReady = true;
        return true;
    }
    // On failure the window is placed even outside debug mode, so that the lines below can be
    // read.
    if (info) info->ShowPlaced();
    log(QStringLiteral("Transientenrecorder nicht bereit"));
    log(QStringLiteral("Programm wird beendet."));
    log(QStringLiteral("Messgerät aus- und einschalten."));
    {
        // The operator reads the lines and the notice for five seconds; the end
        // sequence (which closes every window) starts after the pause.
        TProgramEndHold hold;
        ShowProgramEnd();
        DelayMs(5000);
        ProgramEndRequested = true;
    }
    return false;
}

}  // namespace orvex
