#pragma once
// The block that the virtual station and its scope library share in memory. The
// library arms and reads; the station fills the armed block on each trigger pulse.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sim {

constexpr std::uint32_t kScopeMagic = 0x4F525658;  // "XVRO"
constexpr std::uint32_t kScopeVersion = 4;
constexpr std::uint64_t kMaxRecord = 131072;
constexpr double kClock = 50e6;  // sample clock; frequencies are kClock / integer

struct ScopeShared {
    std::uint32_t magic;
    std::uint32_t version;
    std::atomic<std::int32_t> stationPid;   // 0 when no station runs
    std::atomic<std::uint64_t> heartbeat;   // counted up by the station every 100 ms

    // Device identity.
    char name[64];
    std::uint32_t serial, vendorId, productId, calibrationDate;
    std::uint64_t driverVersion, firmwareVersion;

    // Set-up written by the library at each ScpStart, read by the station at a pulse.
    std::atomic<double> sampleFrequency;
    std::atomic<std::uint64_t> recordLength;
    std::atomic<double> preSampleRatio;
    std::atomic<double> range[2];
    std::atomic<std::uint32_t> triggerEnabled;  // EXT 1
    std::atomic<std::uint32_t> triggerKind;     // EXT 1: rising or falling edge

    // Hand-over of the one block that each ScpStart arms, as in the real scope: a
    // pulse while the scope is not armed (not started yet, or its block taken and not
    // yet read) is missed. Whoever moves the state from kArmed to kFilling writes the
    // block: the station on a pulse, the library on a trigger time-out.
    static constexpr std::uint32_t kIdle = 0, kArmed = 1, kFilling = 2, kCaptured = 3;
    std::atomic<std::uint32_t> state;
    // Counted up at every settled change of `state` (see SetState): the library's
    // notifier sleeps on it, in either process, and a count never comes back to a
    // value it had, as the state does.
    std::atomic<std::uint32_t> stateChanges;
    std::atomic<std::uint64_t> pulses;     // trigger pulses seen
    std::atomic<std::uint64_t> delivered;  // blocks written by a pulse
    std::atomic<std::uint64_t> missed;     // pulses that found the scope not armed
    std::atomic<std::uint64_t> armedPulses;  // pulses that found it armed
    std::atomic<std::uint64_t> reads;        // blocks the program read
    std::atomic<std::uint64_t> dropped;      // blocks complete but never read (a new start, a stop)

    // The station's choice where the header leaves it open: 1, ScpIsRunning stays
    // true until the block is read; 0, it turns false once the block is complete.
    std::atomic<std::uint32_t> runningUntilRead;

    // The library's protocol as the station sees it: LibInit's reference count in the
    // program's library, the scopes it closed.
    std::atomic<std::int32_t> libraryInits;
    std::atomic<std::uint64_t> closes;
    std::atomic<std::uint32_t> busy;  // another program holds the scope: opening it fails
    std::atomic<std::uint32_t> noExt1;  // a scope without the EXT 1 trigger input

    // For measuring the trip path: for each "X" the instrument received, the time
    // from the newest block being ready in the library to its reception; the part of
    // it until the program first asked and found the block ready (its poll interval
    // and its timer's lateness); and the program's part, up to the ScpStop that follows
    // its "X" at once. In nanoseconds (a ring of the last 1024); -1 when not known.
    std::atomic<std::uint64_t> offCommands;
    std::int64_t offLatencyNs[1024];
    std::int64_t offSeenNs[1024];
    std::int64_t offProgramNs[1024];
    std::atomic<std::int64_t> lastStopNs;

    // The set-up as the library receives it, one line per setting, for the station's
    // transcript: the library writes entry k into note[k % kNotes] and then publishes
    // it with seq = k + 1; the station reads them in order.
    static constexpr int kNotes = 128;
    std::atomic<std::uint64_t> noteWrite;
    struct Note {
        std::atomic<std::uint64_t> seq;
        char text[56];
    } note[kNotes];

    struct Block {
        std::uint64_t length;
        std::int64_t triggerNs;  // CLOCK_MONOTONIC of the trigger
        // Trigger plus the post-trigger part of the record; read by the station's main
        // thread for the trip latency while the pulse thread may write the next one.
        std::atomic<std::int64_t> readyNs;
        std::atomic<std::int64_t> seenNs;  // the program's first ScpIsDataReady that said so
        float ch[2][kMaxRecord];
    } block;
};

// Wakes whoever sleeps in WaitStateChange, in this process or the other one (the
// futex is not private: the block is shared memory).
static_assert(sizeof(std::atomic<std::uint32_t>) == sizeof(std::uint32_t) &&
              std::atomic<std::uint32_t>::is_always_lock_free);

inline void AnnounceStateChange(ScopeShared& s)
{
    s.stateChanges.fetch_add(1, std::memory_order_acq_rel);
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&s.stateChanges), FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

inline void SetState(ScopeShared& s, std::uint32_t state)
{
    s.state.store(state, std::memory_order_release);
    AnnounceStateChange(s);
}

// Sleeps while the change count is still `seen`, at most until `deadlineNs`
// (CLOCK_MONOTONIC; below 0: no deadline).
inline void WaitStateChange(ScopeShared& s, std::uint32_t seen, std::int64_t deadlineNs)
{
    timespec at{time_t(deadlineNs / 1000000000), long(deadlineNs % 1000000000)};
    ::syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&s.stateChanges), FUTEX_WAIT_BITSET, seen,
              deadlineNs >= 0 ? &at : nullptr, nullptr, FUTEX_BITSET_MATCH_ANY);
}

// Where station and library meet: ORVEX_STATION_SCOPE, else the runtime directory.
// The file there names the shared-memory object that holds the block; the block
// itself lives in memory, never on a disk whose writeback could stall the pulses.
inline std::string ScopeRendezvousPath()
{
    if (const char* p = std::getenv("ORVEX_STATION_SCOPE"); p && *p) return p;
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    return std::string(rt && *rt ? rt : "/tmp") + "/orvex-station-scope";
}

inline std::string ScopeMemoryName(const std::string& rendezvous)
{
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a of the path
    for (unsigned char c : rendezvous) h = (h ^ c) * 1099511628211ull;
    char buf[40];
    std::snprintf(buf, sizeof buf, "/orvex-scope-%016llx", static_cast<unsigned long long>(h));
    return buf;
}

}  // namespace sim
