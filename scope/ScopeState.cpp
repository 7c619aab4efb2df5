/*
 * Holds the one scope state that every part of the program shares, and the steps that act on the
 * opened device. StartScope is the arming path: it enables both channels and makes the external
 * input the only trigger, with no timeout. It then applies coupling, ranges and resolution, and
 * rereads the maximum sample frequency. Only after that does it call SetupSampling, which derives
 * the record length from the frequency the device reports. The library status is logged after each
 * group of settings.
 */
#include "ScopeState.h"

#include "Records.h"

#include <cmath>
#include <vector>

namespace orvex {

// A function-local static, built on the first call with initialisation the language makes
// thread-safe; every caller gets the same object.
TScopeState& Scope()
{
    static TScopeState state;
    return state;
}

// Positive codes report a value the library adjusted, negative ones a failure. Any code not
// listed, 0 included, gives an empty text.
const char* StatusText(std::int32_t code)
{
    switch (code) {
    case 2: return "One of the parameters of the last called function was within the valid Sense but not available. The closest valid value is set.";
    case 1: return "One of the parameters of the last called function was outside the valid Sense and clipped to the closest limit.";
    case -1: return "An error occurred during execution of the last called function.";
    case -2: return "The requested functionality is not supported by the hardware.";
    case -3: return "The handle to the device is invalid.";
    case -4: return "The requested value is invalid.";
    case -5: return "The requested channel number is invalid.";
    case -6: return "The requested trigger source is invalid.";
    case -7: return "The device type is invalid.";
    case -8: return "The device index is invalid, must be < LstGetCount().";
    case -9: return "There is no device with the requested product ID.";
    case -10: return "There is no device with the requested serial number.";
    case -11: return "The object indicated by the handle is no longer available.";
    case -12: return "The requested I2C address is an internally used address in the device.";
    case -13: return "The generator is currently not controllable, see #GenIsControllable.";
    case -14: return "The requested I2C operation generated a bit error.";
    case -15: return "The requested I2C operation generated \"No acknowledge\".";
    case -16: return "A device with the requested serial number is not available in the combined instrument, see #LstDevGetContainedSerialNumbers.";
    case -17: return "The requested trigger input is invalid.";
    case -18: return "The requested trigger output is invalid.";
    case -19: return "The currently installed driver is not supported, see LstDevGetRecommendedDriverVersion(). (Windows only)";
    case -20: return "With the current settings, the requested functionality is not available.";
    case -21: return "The currently used firmware is not supported \\cond EXTENDED_API , see LstDevGetRecommendedFirmwareVersion() \\endcond.";
    case -22: return "The requested index is invalid.";
    case -23: return "The instrument's EEPROM content is damaged, please contact TiePie engineering support.";
    case -24: return "The instrument's initialization failed, please contact TiePie engineering support.";
    case -25: return "The library is not initialized, see LibInit().";
    case -26: return "The current setup requires a trigger input to be enabled.";
    case -29: return "XXX";
    case -31: return "A measurement is already running.";
    default: return "";
    }
}

// Status 0 means success and logs nothing; an empty log function is skipped.
void CheckStatus(const TLibTiePie& lib, const TLogLine& log)
{
    const std::int32_t s = lib.LibGetLastStatus();
    if (s != 0 && log) log(StatusText(s));
}

// The first call, with no buffer, only asks for the length; a length of 0 gives an empty string.
std::string ReadDeviceName(const TLibTiePie& lib)
{
    const std::uint32_t n = lib.LstDevGetName(IDKIND_INDEX, 0u, static_cast<char*>(nullptr), 0u);
    if (n == 0) return {};
    // The length comes without the terminating zero; the buffer holds it too.
    std::vector<char> buf(n + 1, 0);
    lib.LstDevGetName(IDKIND_INDEX, 0u, buf.data(), n + 1);
    return std::string(buf.data());
}

// ScopeReady is cleared even when nothing is open. The handle is then marked invalid, so a second
// call returns early.
void CloseScope(const TLibTiePie& lib, TScopeState& s)
{
    s.ScopeReady = false;
    if (s.ScopeHandle == LIBTIEPIE_HANDLE_INVALID) return;
    lib.ObjClose(s.ScopeHandle);
    s.ScopeHandle = LIBTIEPIE_HANDLE_INVALID;
}

// Example: 312500 Hz for 11 ms gives 3437.5, which rounds to the even 3438. With pretrigger 20
// this becomes 3438 * 120 / 100 = 4125.6, which rounds to 4126, and then the cap applies.
int RecordLengthFor(double frequency, int durationMs, int pretrigger)
{
    double length = std::nearbyint(durationMs * frequency / 1000.0);  // the FPU rounds halves to even
    // In 64 bits and in doubles: no sum with the pre-trigger share can wrap round.
    if (pretrigger > 0) length = std::nearbyint(static_cast<double>(static_cast<long long>(length) * (static_cast<long long>(pretrigger) + 100)) / 100.0);
    return static_cast<int>(std::min(length, double(kMaxSamples)));
}

// Example: pretrigger 20 gives 20 / 120 = 0.1667. Of a 4126-sample record, about 688 samples then
// lie before the trigger and about 3438, the requested duration, after it.
double PreSampleRatio(int pretrigger)
{
    // The record is lengthened by the percentage; the added part lies before the trigger.
    return pretrigger > 0 ? double(pretrigger) / (double(pretrigger) + 100.0) : 0.0;
}

// ac chooses the AC or the DC frequency and duration. The frequency is capped by SampleFreqMax and
// sent to the device. It is then overwritten by the frequency the device reports, if that is
// positive. The record length uses the frequency in force, so the configured duration in time is
// kept.
void SetupSampling(const TLibTiePie& lib, TScopeState& s, bool ac)
{
    std::atomic<double>& setting = ac ? s.SamplefreqAC : s.SamplefreqDC;
    double f = setting.load();
    const int t = ac ? s.ZeitACms.load() : s.ZeitDCms.load();
    if (f > s.SampleFreqMax.load()) f = s.SampleFreqMax.load();
    lib.ScpSetSampleFrequency(s.ScopeHandle, f);
    const double inForce = lib.ScpGetSampleFrequency(s.ScopeHandle);
    if (inForce > 0) setting = inForce;
    const int length = RecordLengthFor(setting.load(), t, s.Pretrigger);
    lib.ScpSetRecordLength(s.ScopeHandle, std::uint64_t(length));
    // With no pre-trigger the ratio is not sent, and the device keeps the ratio it had.
    if (s.Pretrigger > 0) lib.ScpSetPreSampleRatio(s.ScopeHandle, PreSampleRatio(s.Pretrigger));
    // The records hold at most 50,000 samples, whatever the device answers.
    const std::uint64_t readBack = lib.ScpGetRecordLength(s.ScopeHandle);
    s.RecordLength = int(std::min<std::uint64_t>(readBack, kMaxSamples));
}

void StartScope(const TLibTiePie& lib, TScopeState& s, bool ac, const TLogLine& log)
{
    const TpHandle h = s.ScopeHandle;
    for (std::uint16_t ch = 0; ch < 2; ++ch) {
        lib.ScpChSetEnabled(h, ch, TpBool(1));
        // Channel triggers are switched off, so only the external input set below starts a block.
        lib.ScpChTrSetEnabled(h, ch, TpBool(0));
    }
    // Without it the scope triggers by itself after its default 0.1 s and hands over
    // a block that no pulse made.
    lib.ScpSetTriggerTimeOut(h, TO_INFINITY);
    lib.DevTrInSetEnabled(h, s.TriggerInput, TpBool(1));
    CheckStatus(lib, log);
    lib.DevTrInSetKind(h, s.TriggerInput, std::uint64_t(s.Triggerdir == 0 ? 1 : s.Triggerdir));
    CheckStatus(lib, log);
    // Auto ranging is switched off so that the fixed Sense ranges set below stay as set.
    lib.ScpChSetAutoRanging(h, std::uint16_t(0), TpBool(0));
    lib.ScpChSetAutoRanging(h, std::uint16_t(1), TpBool(0));
    CheckStatus(lib, log);
    lib.ScpChSetCoupling(h, std::uint16_t(0), std::uint64_t(s.Kopplung_A));
    lib.ScpChSetCoupling(h, std::uint16_t(1), std::uint64_t(s.Kopplung_B));
    CheckStatus(lib, log);
    lib.ScpChSetRange(h, std::uint16_t(0), s.Sense_A);
    lib.ScpChSetRange(h, std::uint16_t(1), s.Sense_B);
    CheckStatus(lib, log);
    lib.ScpSetResolution(h, s.Resolution);
    CheckStatus(lib, log);
    // Read after the resolution is applied and before SetupSampling, which caps the frequency by
    // it.
    s.SampleFreqMax = lib.ScpGetSampleFrequencyMax(h);
    CheckStatus(lib, log);
    SetupSampling(lib, s, ac);
    Acquisition().Ring.Reset();
    lib.ScpStart(h);
}

}  // namespace orvex
