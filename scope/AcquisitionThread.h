#pragma once
// The acquisition thread: waits for each block, re-arms the scope at once, turns the
// block into the next record, checks the limits, runs the autostart ramp, and
// switches the instrument off after 30 s without a block.
#include "Evaluate.h"
#include "MeasurementState.h"
#include "Records.h"
#include "ScopeState.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace orvex {

// A limit trip at the characteristic point: which quantities were above their limits,
// with the values, limits, full scales and units of the record.
struct TLimitTrip {
    bool voltage = false, current = false;
    double U = 0, I = 0, SpannungsGrenze = 0, StromGrenze = 0;
    double BereichU = 0, BereichI = 0;
    std::string EinheitU, EinheitI;
};

// What the thread needs from the rest of the program; every call may come from it.
class IAcquisitionHost {
public:
    virtual ~IAcquisitionHost() = default;
    virtual void SendCommand(const std::string& command) = 0;
    virtual void ShowLimitError(const TLimitTrip& trip) = 0;  // "Grenzwerteüberschreitung"
    virtual void LogLine(const std::string& line) = 0;  // the scope info window
    // The instrument was switched off: a measurement saw no block for 30 s; a block of
    // non-finite samples.
    virtual void NoDataSwitchOff() {}
    virtual void InvalidSamples() {}
};

struct TAcquisitionSettings {
    int ScanPriority = 6;
    int ScanAffinity = 3;
    int Delayafterscan = 100;
    bool DebugModus = false;
    char DecimalMark = ',';
    std::string DumpFolder = "temp";  // the program's temporary folder
    int NoTriggerMs = 30000;          // no block this long: the instrument is switched off
};

// Fixed-point text with the configured decimal mark.
std::string FormatFixed(double value, int decimals, char mark);

class THS3Thread {
public:
    static constexpr int kIdlePollUs = 10000;
    // How often an armed scope is asked whether its block is ready while the high
    // voltage is on, when the library cannot announce the block (no data-ready event).
    static constexpr int kArmedPollUs = 500;

    THS3Thread(const TLibTiePie& lib, TScopeState& scope, TMeasurementState& state, TAcquisitionShared& shared,
               IAcquisitionHost& host, TAcquisitionSettings settings);
    ~THS3Thread();
    THS3Thread(const THS3Thread&) = delete;
    THS3Thread& operator=(const THS3Thread&) = delete;

    void Resume();     // starts Execute on its own thread
    void Terminate();  // asks the loop to end; cancels a running wait
    void WaitFor();    // joins

    // One evaluation of the block in RawU/RawI into slot s (limit check and store
    // included); returns the characteristic-point index, or -2 for a block that is not
    // usable (the instrument is then switched off). Public for tests.
    static constexpr int kUnusable = -2;
    int Evaluate(int s, double fI, double fU);
    std::vector<float> RawU = std::vector<float>(kMaxSamples + 1);
    std::vector<float> RawI = std::vector<float>(kMaxSamples + 1);

private:
    void Execute();
    // Waits that long; a block announced by the library (forData) or the end request ends it early.
    void WaitUs(int microseconds, bool forData = false);
    bool announceBlocks();
    void takeRecord(std::int64_t& t0, int& dump);
    void applyPriority();
    void switchOff();

    const TLibTiePie& lib_;
    TScopeState& scope_;
    TMeasurementState& m_;
    TAcquisitionShared& shared_;
    IAcquisitionHost& host_;
    TAcquisitionSettings settings_;
    std::thread thread_;
    std::atomic<bool> terminated_{false};
    bool dumping_ = false;  // thread only
    bool invalidLogged_ = false;  // thread only: "Ungültige Messwerte" once per run
    int timerFd_ = -1;
    int cancelFd_ = -1;
    int dataReadyFd_ = -1;      // the library's data-ready event
    bool announced_ = false;    // thread only: the library sets dataReadyFd_ for each block
};

}  // namespace orvex
