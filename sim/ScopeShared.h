#pragma once
// The block that the virtual station and its scope library share in memory. The
// library arms and reads; the station fills the armed block on each trigger pulse.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sim {

constexpr std::uint32_t kScopeMagic = 0x4F525658;  // "XVRO"
constexpr std::uint32_t kScopeVersion = 2;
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

    // Set-up written by the library.
    std::atomic<double> sampleFrequency;
    std::atomic<std::uint64_t> recordLength;
    std::atomic<double> preSampleRatio;
    std::atomic<double> range[2];
    std::atomic<std::uint32_t> triggerEnabled;
    std::atomic<std::uint32_t> triggerKind;

    // Hand-over. The scope re-arms in hardware after every block and keeps up to
    // kSlots blocks, so a reader that is late by a few milliseconds loses nothing.
    // The station writes block w (counting from 0) into slot w % kSlots and then
    // publishes slot.seq = w + 1; it never overwrites a block the reader has not
    // taken (readSeq counts the blocks taken).
    std::atomic<std::uint32_t> armed;        // set by ScpStart, cleared by ScpStop
    std::atomic<std::uint64_t> writeSeq;     // blocks written
    std::atomic<std::uint64_t> readSeq;      // blocks taken or dropped by the library
    std::atomic<std::uint64_t> pulses;       // trigger pulses seen
    std::atomic<std::uint64_t> delivered;    // blocks written
    std::atomic<std::uint64_t> missed;       // pulses lost: not armed, or all slots full

    // For measuring the trip path: the time from the newest block's trigger to each
    // "X" the instrument received, in nanoseconds (a ring of the last 1024).
    std::atomic<std::uint64_t> offCommands;
    std::int64_t offLatencyNs[1024];

    // The set-up as the library receives it, one line per setting, for the station's
    // transcript: the library writes entry k into note[k % kNotes] and then publishes
    // it with seq = k + 1; the station reads them in order.
    static constexpr int kNotes = 128;
    std::atomic<std::uint64_t> noteWrite;
    struct Note {
        std::atomic<std::uint64_t> seq;
        char text[56];
    } note[kNotes];

    static constexpr int kSlots = 4;
    struct Slot {
        std::atomic<std::uint64_t> seq;
        std::uint64_t length;
        std::int64_t timeNs;  // CLOCK_MONOTONIC of the trigger
        float ch[2][kMaxRecord];
    } slot[kSlots];
};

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
