#pragma once
// The open oscilloscope and its set-up values from section ADCSetup.
#include "LibTiePie.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

namespace orvex {

struct TScopeState {
    std::atomic<bool> ScopeReady{false};
    TpHandle ScopeHandle = 0;
    std::uint32_t SerialNumber = 0;
    std::uint32_t CalibrationDate = 0;  // year << 16 | month << 8 | day, as the library gives it
    std::string DeviceName;
    std::atomic<double> SampleFreqMax{0};
    std::uint64_t RecordLengthMax = 0;
    std::uint16_t TriggerInput = 0;
    int Pretrigger = 0;
    std::uint8_t Resolution = 12, Kopplung_A = 1, Kopplung_B = 1, Triggerdir = 1;
    double Sense_A = 8, Sense_B = 8;
    int Offset_Ch1 = 0, Offset_Ch2 = 0;
    double Gain_Ch1 = 1.0, Gain_Ch2 = 1.0;
    // Requested, then replaced by the frequency in force; written by the acquisition thread.
    std::atomic<double> SamplefreqAC{127000}, SamplefreqDC{312500};
    std::atomic<int> ZeitACms{21}, ZeitDCms{11};
    std::atomic<int> RecordLength{0};
};

TScopeState& Scope();

using TLogLine = std::function<void(const std::string&)>;

// The text for a library status code; empty for codes without one.
const char* StatusText(std::int32_t code);
// Logs the text of the library's last status (nothing for success).
void CheckStatus(const TLibTiePie& lib, const TLogLine& log);
std::string ReadDeviceName(const TLibTiePie& lib);

// Record length for a duration and frequency, with the pre-trigger extension and the
// cap of 50,000 samples: rounded to the nearest, halves to even.
int RecordLengthFor(double frequency, int durationMs, int pretrigger);
// The pre-sample ratio that keeps the requested duration after the trigger.
double PreSampleRatio(int pretrigger);

// Closes the opened scope (ObjClose) once the acquisition thread has stopped.
void CloseScope(const TLibTiePie& lib, TScopeState& s);

// Applies sample frequency and record length for the current mode.
void SetupSampling(const TLibTiePie& lib, TScopeState& s, bool wechselspannung);
// Configures the open scope and arms the first block.
void StartScope(const TLibTiePie& lib, TScopeState& s, bool wechselspannung, const TLogLine& log);

}  // namespace orvex
