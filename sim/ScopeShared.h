#pragma once
// The block that the virtual station and its scope library share in memory. The
// library arms and reads; the station fills the armed block on each trigger pulse.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace sim {

constexpr std::uint32_t kScopeMagic = 0x4F525658;  // "XVRO"
constexpr std::uint32_t kScopeVersion = 1;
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

    // Hand-over: the library raises armSeq and sets armed; the station fills the
    // buffers for that arming and publishes the same number in doneSeq.
    std::atomic<std::uint64_t> armSeq;
    std::atomic<std::uint32_t> armed;
    std::atomic<std::uint64_t> doneSeq;
    std::atomic<std::uint64_t> blockLength;  // samples in the filled block
    std::atomic<std::uint64_t> pulses;       // trigger pulses seen
    std::atomic<std::uint64_t> delivered;    // blocks filled

    float ch[2][kMaxRecord];
};

// Where station and library meet: ORVEX_STATION_SCOPE, else the runtime directory.
inline std::string ScopeRendezvousPath()
{
    if (const char* p = std::getenv("ORVEX_STATION_SCOPE"); p && *p) return p;
    const char* rt = std::getenv("XDG_RUNTIME_DIR");
    return std::string(rt && *rt ? rt : "/tmp") + "/orvex-station-scope";
}

}  // namespace sim
