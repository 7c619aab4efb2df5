#pragma once
// The global measurement state: the ring of ten records with its hand-over to the
// display, and the characteristic-point store. No Qt here: ThreadSanitizer checks it.
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace orvex {

constexpr int kMaxSamples = 50000;
constexpr int kRingSlots = 10;
constexpr int kMaxKennpunkte = 10000;

struct TSample {
    double Samplefreq = 0;
    std::int32_t Samplesize = 0;
    std::int32_t KIndex = 0;
    double MaxSchritt = 0;
    double UMax = 0, IMax = 0, UMin = 0, IMin = 0;
    double DauerMs = 0;
    std::vector<double> Schritt = std::vector<double>(kMaxSamples + 1);
    std::vector<double> U = std::vector<double>(kMaxSamples);
    std::vector<double> I = std::vector<double>(kMaxSamples);
    std::vector<double> T = std::vector<double>(kMaxSamples);
    std::vector<std::uint32_t> Farben = std::vector<std::uint32_t>(kMaxSamples);  // written by the display
    std::string EinheitU, EinheitI;
    double BereichU = 0, BereichI = 0;
    // The time axis depends on the frequency alone: T holds i x 1000 / TFrequency for
    // i < TValid, and is written again only when that changes.
    double TFrequency = 0;
    std::int32_t TValid = 0;
};

// Ten records handed from the acquisition thread to the display. The thread writes
// a slot, then LastSlot, then SampleReady. The display marks the slot it shows, and
// the thread never writes that slot: a record on screen is never rewritten.
class TSampleRing {
public:
    std::array<TSample, kRingSlots> Slots;
    std::atomic<int> LastSlot{-1};
    std::atomic<bool> SampleReady{false};
    // An event descriptor the display waits on; the thread counts it up on every
    // publication, so the display wakes without polling.
    std::atomic<int> NotifyFd{-1};

    // Acquisition thread: claims the slot after `after` that is not on screen.
    int BeginWrite(int after);
    void EndWrite(int slot);
    // Publishes a written slot: LastSlot, then SampleReady, then wakes the display.
    void Publish(int slot);
    // Display: takes the newest record and marks it shown; -1 when none is ready.
    int TakeNewest();
    int Shown() const { return shown_.load(); }
    void Reset();

private:
    std::atomic<int> shown_{-1};
    std::array<std::atomic<std::uint32_t>, kRingSlots> writing_{};  // 1 while the thread writes the slot
};

// The characteristic points: one per record, at most 10,000, the oldest dropped.
class TKennpunkte {
public:
    struct Snapshot {
        std::vector<double> U, I, Sollwerte;
        std::string EinheitU, EinheitI;
    };

    // Index of the newest point (-1 after a reset). Stores a new point when the
    // record's point differs from the newest one, and returns the new index.
    int Add(int j, double u, double i, double sollwert, const std::string& einheitU, const std::string& einheitI);
    // A consistent copy of entries 0 … count-1, as far as they were ever written: an
    // entry no record wrote (the index at program start names one) is no point.
    Snapshot Copy(int count) const;
    int Stored() const;

private:
    mutable std::mutex mutex_;
    std::vector<double> U_ = std::vector<double>(kMaxKennpunkte);
    std::vector<double> I_ = std::vector<double>(kMaxKennpunkte);
    std::vector<double> Sollwerte_ = std::vector<double>(kMaxKennpunkte);
    std::string EinheitU_, EinheitI_;
    int stored_ = 0;
};

struct TAcquisitionShared {
    TSampleRing Ring;
    TKennpunkte Kennpunkte;
    std::atomic<int> KennpunktIndex{0};
    // Emptying the store while a measurement runs: a request the acquisition thread
    // carries out at its next record (it is the index's writer and would otherwise
    // write its old index over the reset); readers see an empty store at once.
    std::atomic<bool> ResetRequested{false};
    void RequestReset() { ResetRequested = true; }
    int StoredIndex() const { return ResetRequested ? -1 : KennpunktIndex.load(); }
    // The stored points, newest included: what every reader of the store uses.
    TKennpunkte::Snapshot StoredPoints() const { return Kennpunkte.Copy(StoredIndex() + 1); }
};

TAcquisitionShared& Acquisition();

}  // namespace orvex
