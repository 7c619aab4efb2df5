/*
 * Implements the ring hand-over and the characteristic-point store. BeginWrite, EndWrite and
 * Publish run on the acquisition thread and TakeNewest on the display. Each side marks its slot
 * before reading the other's mark.
 */
#include "Records.h"

#include <algorithm>
#include <cstring>
#include <unistd.h>

namespace orvex {

TAcquisitionShared& Acquisition()
{
    static TAcquisitionShared shared;
    return shared;
}

int TSampleRing::BeginWrite(int after)
{
    int slot = after;
    for (;;) {
        // Wraps past slot 9 to 0; after -1 the first slot is 0.
        slot = slot + 1 > kRingSlots - 1 ? 0 : slot + 1;
        // Mark first, then look at the shown slot: the display marks first, then
        // looks at the writing flag, so one of the two always sees the other.
        writing_[slot].store(1);
        // When the next slot is on screen it is unmarked and skipped, so the following slot is
        // tried.
        if (shown_.load() != slot) return slot;
        writing_[slot].store(0);
    }
}

void TSampleRing::EndWrite(int slot) { writing_[slot].store(0); }

void TSampleRing::Publish(int slot)
{
    LastSlot.store(slot);
    SampleReady.store(true);
    if (const int fd = NotifyFd.load(); fd >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
    }
}

int TSampleRing::TakeNewest()
{
    // Returns at once when nothing has been published since the last take.
    if (!SampleReady.load()) return -1;
    for (;;) {
        const int s = LastSlot.load();
        if (s < 0) return -1;
        // Marks the slot shown before checking the writer's flag. If the slot is being rewritten,
        // the loop reloads LastSlot and tries again.
        shown_.store(s);
        if (writing_[s].load() == 0) {
            SampleReady.store(false);
            return s;
        }
        // The thread has begun to rewrite this slot: a newer record is on its way.
    }
}

void TSampleRing::Reset()
{
    LastSlot.store(-1);
    SampleReady.store(false);
}

int TKennpunkte::Add(int j, double u, double i, double sollwert, const std::string& einheitU,
                     const std::string& einheitI)
{
    std::lock_guard g(mutex_);
    // Index below 1 always stores; otherwise a point equal to the newest one in all three values
    // is skipped.
    const bool due = j < 1 || I_[j] != i || U_[j] != u || Sollwerte_[j] != sollwert;
    if (!due) return j;
    // Full: everything shifts one place left, the oldest point is dropped and the new one goes to
    // index 9999.
    if (j >= kMaxKennpunkte - 1) {
        std::memmove(U_.data(), U_.data() + 1, (kMaxKennpunkte - 1) * sizeof(double));
        std::memmove(I_.data(), I_.data() + 1, (kMaxKennpunkte - 1) * sizeof(double));
        std::memmove(Sollwerte_.data(), Sollwerte_.data() + 1, (kMaxKennpunkte - 1) * sizeof(double));
        j = kMaxKennpunkte - 1;
    } else {
        ++j;
    }
    I_[j] = i;
    U_[j] = u;
    Sollwerte_[j] = sollwert;
    EinheitU_ = einheitU;
    EinheitI_ = einheitI;
    stored_ = std::max(stored_, j + 1);
    return j;
}

TKennpunkte::Snapshot TKennpunkte::Copy(int count) const
{
    std::lock_guard g(mutex_);
    Snapshot s;
    // count = StoredIndex() + 1, so -1 gives an empty copy, and entries never written are left
    // out.
    const int n = std::clamp(count, 0, stored_);
    s.U.assign(U_.begin(), U_.begin() + n);
    s.I.assign(I_.begin(), I_.begin() + n);
    s.Sollwerte.assign(Sollwerte_.begin(), Sollwerte_.begin() + n);
    s.EinheitU = EinheitU_;
    s.EinheitI = EinheitI_;
    return s;
}

int TKennpunkte::Stored() const
{
    std::lock_guard g(mutex_);
    return stored_;
}

}  // namespace orvex
