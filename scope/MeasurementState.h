#pragma once
// Measurement flags and derived range values shared by the main thread and the
// acquisition thread. Every field is atomic; texts sit behind a short lock.
#include <atomic>
#include <mutex>
#include <string>

namespace orvex {

class TUnitText {
public:
    std::string get() const
    {
        std::lock_guard g(m_);
        return text_;
    }
    void set(std::string t)
    {
        std::lock_guard g(m_);
        text_ = std::move(t);
    }

private:
    mutable std::mutex m_;
    std::string text_;
};

struct TMeasurementState {
    std::atomic<bool> MessungAktiv{false};
    // Sets MessungAktiv; switching on wakes the acquisition thread from its idle wait.
    void SetMessungAktiv(bool on);
    std::atomic<int> WakeFd{-1};  // an event descriptor the acquisition thread waits on
    std::atomic<bool> AutostartModus{false};
    std::atomic<bool> GrenzwertAusgeloest{false};
    std::atomic<bool> ScopeNeuInit{true};
    std::atomic<bool> Wechselspannung{false};
    std::atomic<bool> NegativePolaritaet{false};
    std::atomic<int> RampenSollwert{0};
    std::atomic<int> StromBereichWert{0};
    std::atomic<int> SpannungsBereichWert{0};
    std::atomic<double> StromGrenze{0};
    std::atomic<double> SpannungsGrenze{0};
    std::atomic<double> Sollwert{0};
    // Options the acquisition thread reads at every record, so that a change by the
    // setup dialog or the "&Kennlinie" box takes effect at the next record.
    std::atomic<int> MAxMethode{2};
    std::atomic<bool> KennlinieAnzeigen{true};
    // Setting values the ramp reads: the setpoint last reported and the step width.
    std::atomic<int> SollwertManuell{0};
    std::atomic<int> Schrittweite{0};
    TUnitText StromEinheit, SpannungsEinheit;

    // Throughput of the acquisition and the display since the status line last read them.
    std::atomic<int> AcqCount{0};
    std::atomic<long long> AcqTicks{0};
    std::atomic<int> DrawCount{0};
    std::atomic<long long> DrawTicks{0};
    std::atomic<bool> ThreadStopped{true};
};

TMeasurementState& Measurement();

}  // namespace orvex
