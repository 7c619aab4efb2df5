// The virtual station's scope library: the vendor's entry points, served from the
// block that a running station shares. No station, no device in the list.
#include "ScopeApi.h"
#include "ScopeShared.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

using sim::ScopeShared;

constexpr TpHandle kHandle = 0x5C0B;
constexpr std::uint16_t kExt1Index = 0;

// Status codes of the interface.
constexpr std::int32_t SUCCESS = 0, VALUE_CLIPPED = 1, VALUE_MODIFIED = 2, UNSUCCESSFUL = -1,
                       INVALID_HANDLE = -3, INVALID_VALUE = -4, INVALID_CHANNEL = -5,
                       INVALID_TRIGGER_SOURCE = -6, INVALID_INDEX = -8,
                       MEASUREMENT_RUNNING = -31;

struct Library {
    std::mutex mutex;
    ScopeShared* shared = nullptr;
    int fd = -1;
    bool listed = false;
    bool open = false;
    bool running = false;  // armed by ScpStart, until its block is taken or it is stopped
    double frequency = 312500;
    std::uint64_t length = 5000;
    double range[2] = {8, 8};
};

Library& lib()
{
    static Library l;
    return l;
}

thread_local std::int32_t lastStatus = SUCCESS;

void status(std::int32_t s) { lastStatus = s; }

bool stationAlive(const ScopeShared* s)
{
    if (!s || s->magic != sim::kScopeMagic || s->version != sim::kScopeVersion) return false;
    const pid_t pid = s->stationPid.load();
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

void unmap(Library& l)
{
    if (l.shared) ::munmap(l.shared, sizeof(ScopeShared));
    if (l.fd >= 0) ::close(l.fd);
    l.shared = nullptr;
    l.fd = -1;
}

// Maps the station's block; a station started later is found by the next list update.
void attach(Library& l)
{
    if (l.shared && stationAlive(l.shared)) return;
    unmap(l);
    const std::string path = sim::ScopeRendezvousPath();
    FILE* f = std::fopen(path.c_str(), "re");
    if (!f) return;
    char line[128] = {};
    const bool named = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    char name[100] = {};
    if (!named || std::sscanf(line, "orvex-scope %99s", name) != 1 || name[0] != '/') return;
    const int fd = ::shm_open(name, O_RDWR | O_CLOEXEC, 0);
    if (fd < 0) return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || std::size_t(st.st_size) < sizeof(ScopeShared)) {
        ::close(fd);
        return;
    }
    void* p = ::mmap(nullptr, sizeof(ScopeShared), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) {
        ::close(fd);
        return;
    }
    l.fd = fd;
    l.shared = static_cast<ScopeShared*>(p);
}

// The first device of the list, when asked for by index 0.
ScopeShared* device(std::uint32_t idKind, std::uint32_t id)
{
    Library& l = lib();
    if (idKind != IDKIND_INDEX || id != 0 || !l.listed || !stationAlive(l.shared)) {
        status(INVALID_INDEX);
        return nullptr;
    }
    status(SUCCESS);
    return l.shared;
}

ScopeShared* scope(TpHandle h)
{
    Library& l = lib();
    if (h != kHandle || !l.open || !l.shared) {
        status(INVALID_HANDLE);
        return nullptr;
    }
    status(SUCCESS);
    return l.shared;
}

// One line of the set-up for the station's transcript ("record length 1250").
void note(ScopeShared* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void note(ScopeShared* s, const char* format, ...)
{
    if (!s) return;
    const std::uint64_t k = s->noteWrite.fetch_add(1, std::memory_order_relaxed);
    ScopeShared::Note& n = s->note[k % ScopeShared::kNotes];
    va_list args;
    va_start(args, format);
    std::vsnprintf(n.text, sizeof n.text, format, args);
    va_end(args);
    n.seq.store(k + 1, std::memory_order_release);
}

bool validChannel(std::uint16_t ch)
{
    if (ch < 2) return true;
    status(INVALID_CHANNEL);
    return false;
}

}  // namespace

extern "C" {

TpBool LibIsInitialized() { return 1; }

void LibExit()
{
    Library& l = lib();
    std::lock_guard g(l.mutex);
    if (l.shared && l.open) l.shared->armed = 0;
    l.open = false;
    l.listed = false;
    unmap(l);
}

std::uint64_t LibGetVersion()
{
    status(SUCCESS);
    return (std::uint64_t(0) << 48) | (std::uint64_t(9) << 32) | (std::uint64_t(3) << 16) | 1;
}

std::int32_t LibGetLastStatus() { return lastStatus; }

void LstUpdate()
{
    Library& l = lib();
    std::lock_guard g(l.mutex);
    attach(l);
    l.listed = stationAlive(l.shared);
    status(SUCCESS);
}

std::uint32_t LstDevGetName(std::uint32_t idKind, std::uint32_t id, char* name, std::uint32_t length)
{
    ScopeShared* s = device(idKind, id);
    if (!s) return 0;
    const std::uint32_t n = std::uint32_t(::strnlen(s->name, sizeof s->name));
    if (!name || length == 0) return n + 1;
    const std::uint32_t copied = std::min(n, length - 1);
    std::memcpy(name, s->name, copied);
    name[copied] = 0;
    return copied;
}

#define ORVEX_DEVICE_FIELD(fn, type, field)                                       \
    type fn(std::uint32_t idKind, std::uint32_t id)                               \
    {                                                                             \
        ScopeShared* s = device(idKind, id);                                      \
        return s ? s->field : 0;                                                  \
    }
ORVEX_DEVICE_FIELD(LstDevGetSerialNumber, std::uint32_t, serial)
ORVEX_DEVICE_FIELD(LstDevGetVendorId, std::uint32_t, vendorId)
ORVEX_DEVICE_FIELD(LstDevGetProductId, std::uint32_t, productId)
ORVEX_DEVICE_FIELD(LstDevGetDriverVersion, std::uint64_t, driverVersion)
ORVEX_DEVICE_FIELD(LstDevGetFirmwareVersion, std::uint64_t, firmwareVersion)
ORVEX_DEVICE_FIELD(LstDevGetCalibrationDate, std::uint32_t, calibrationDate)
#undef ORVEX_DEVICE_FIELD

TpHandle LstOpenOscilloscope(std::uint32_t idKind, std::uint32_t id)
{
    if (!device(idKind, id)) return 0;
    lib().open = true;
    return kHandle;
}

std::uint16_t DevTrGetInputIndexById(TpHandle h, std::uint32_t id)
{
    if (!scope(h)) return 0xFFFF;
    if (id != TIID_EXT1) {
        status(INVALID_TRIGGER_SOURCE);
        return 0xFFFF;
    }
    return kExt1Index;
}

TpBool DevTrInSetEnabled(TpHandle h, std::uint16_t input, TpBool enable)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    if (input != kExt1Index) return status(INVALID_INDEX), 0;
    s->triggerEnabled = enable ? 1 : 0;
    note(s, "trigger input EXT 1 %s", enable ? "on" : "off");
    return enable;
}

std::uint64_t DevTrInSetKind(TpHandle h, std::uint16_t input, std::uint64_t kind)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    if (input != kExt1Index) return status(INVALID_INDEX), 0;
    if (kind != TK_RISINGEDGE && kind != TK_FALLINGEDGE) return status(INVALID_VALUE), s->triggerKind.load();
    s->triggerKind = std::uint32_t(kind);
    note(s, "trigger %s", kind == TK_RISINGEDGE ? "rising" : "falling");
    return kind;
}

std::uint32_t ScpSetMeasureMode(TpHandle h, std::uint32_t mode)
{
    if (!scope(h)) return 0;
    if (mode != MM_BLOCK) return status(INVALID_VALUE), MM_BLOCK;
    return mode;
}

TpBool ScpChSetEnabled(TpHandle h, std::uint16_t ch, TpBool enable)
{
    return scope(h) && validChannel(ch) ? enable : 0;
}

TpBool ScpChTrSetEnabled(TpHandle h, std::uint16_t ch, TpBool enable)
{
    return scope(h) && validChannel(ch) ? enable : 0;
}

TpBool ScpChSetAutoRanging(TpHandle h, std::uint16_t ch, TpBool enable)
{
    return scope(h) && validChannel(ch) ? enable : 0;
}

std::uint64_t ScpChSetCoupling(TpHandle h, std::uint16_t ch, std::uint64_t coupling)
{
    if (!scope(h) || !validChannel(ch)) return 0;
    if (coupling != CK_DCV && coupling != CK_ACV) return status(INVALID_VALUE), CK_DCV;
    note(lib().shared, "coupling ch%u %s", unsigned(ch), coupling == CK_DCV ? "DC" : "AC");
    return coupling;
}

double ScpChSetRange(TpHandle h, std::uint16_t ch, double range)
{
    ScopeShared* s = scope(h);
    if (!s || !validChannel(ch)) return 0;
    // Input ranges of the device: the next one up from the request.
    static const double ranges[] = {0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80};
    double chosen = ranges[std::size(ranges) - 1];
    for (double r : ranges)
        if (r >= range) {
            chosen = r;
            break;
        }
    if (range > ranges[std::size(ranges) - 1]) status(VALUE_CLIPPED);
    else if (chosen != range) status(VALUE_MODIFIED);
    lib().range[ch] = chosen;
    s->range[ch] = chosen;
    note(s, "range ch%u %g", unsigned(ch), chosen);
    return chosen;
}

std::uint8_t ScpSetResolution(TpHandle h, std::uint8_t bits)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    if (bits != 8 && bits != 12 && bits != 14 && bits != 16) return status(INVALID_VALUE), 12;
    note(s, "resolution %u", unsigned(bits));
    return bits;
}

double ScpSetTriggerTimeOut(TpHandle h, double timeout) { return scope(h) ? timeout : 0; }

double ScpGetSampleFrequencyMax(TpHandle h) { return scope(h) ? sim::kClock : 0; }

std::uint64_t ScpGetRecordLengthMax(TpHandle h) { return scope(h) ? sim::kMaxRecord : 0; }

static double nearestFrequency(double f, std::int32_t& st)
{
    st = SUCCESS;
    if (!(f > 0)) {
        st = INVALID_VALUE;
        return 0;
    }
    double divider = std::round(sim::kClock / f);
    if (divider < 1) {
        divider = 1;
        st = VALUE_CLIPPED;
    }
    const double actual = sim::kClock / divider;
    if (st == SUCCESS && actual != f) st = VALUE_MODIFIED;
    return actual;
}

double ScpVerifySampleFrequency(TpHandle h, double f)
{
    if (!scope(h)) return 0;
    std::int32_t st;
    const double actual = nearestFrequency(f, st);
    status(st);
    return actual;
}

double ScpSetSampleFrequency(TpHandle h, double f)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    std::int32_t st;
    const double actual = nearestFrequency(f, st);
    status(st);
    if (actual > 0) lib().frequency = actual;
    note(s, "sample frequency %.15g", lib().frequency);
    return lib().frequency;
}

double ScpGetSampleFrequency(TpHandle h) { return scope(h) ? lib().frequency : 0; }

std::uint64_t ScpSetRecordLength(TpHandle h, std::uint64_t length)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    std::uint64_t actual = std::clamp<std::uint64_t>(length, 1, sim::kMaxRecord);
    if (actual != length) status(VALUE_CLIPPED);
    lib().length = actual;
    note(s, "record length %llu", static_cast<unsigned long long>(actual));
    return actual;
}

std::uint64_t ScpGetRecordLength(TpHandle h) { return scope(h) ? lib().length : 0; }

double ScpSetPreSampleRatio(TpHandle h, double ratio)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    const double r = std::clamp(ratio, 0.0, 1.0);
    if (r != ratio) status(VALUE_CLIPPED);
    s->preSampleRatio = r;
    note(s, "pre-sample ratio %g", r);
    return r;
}

// Blocks older than this when the scope is armed again are dropped: the hardware's
// own re-arm covers a late reader, not a measurement started afresh.
constexpr std::int64_t kStaleNs = 50'000'000;

static std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

TpBool ScpStart(TpHandle h)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    Library& l = lib();
    if (!stationAlive(s)) return status(UNSUCCESSFUL), 0;
    if (l.running) return status(MEASUREMENT_RUNNING), 0;
    const bool changed = s->sampleFrequency.load() != l.frequency || s->recordLength.load() != l.length ||
                         s->range[0].load() != l.range[0] || s->range[1].load() != l.range[1];
    s->sampleFrequency = l.frequency;
    s->recordLength = l.length;
    s->range[0] = l.range[0];
    s->range[1] = l.range[1];
    if (changed || !s->armed.load(std::memory_order_acquire)) {
        s->readSeq.store(s->writeSeq.load(std::memory_order_acquire), std::memory_order_release);
        s->armed.store(1, std::memory_order_release);
    } else {
        const std::int64_t oldest = monotonicNs() - kStaleNs;
        std::uint64_t r = s->readSeq.load(std::memory_order_relaxed);
        while (r < s->writeSeq.load(std::memory_order_acquire) && s->slot[r % ScopeShared::kSlots].timeNs < oldest) ++r;
        s->readSeq.store(r, std::memory_order_release);
    }
    l.running = true;
    return 1;
}

TpBool ScpStop(TpHandle h)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    s->armed.store(0, std::memory_order_release);
    lib().running = false;
    return 1;
}

TpBool ScpIsDataReady(TpHandle h)
{
    ScopeShared* s = scope(h);
    if (!s || !lib().running) return 0;
    const std::uint64_t r = s->readSeq.load(std::memory_order_relaxed);
    return s->slot[r % ScopeShared::kSlots].seq.load(std::memory_order_acquire) == r + 1;
}

TpBool ScpIsRunning(TpHandle h) { return scope(h) && lib().running; }

std::uint64_t ScpGetData2Ch(TpHandle h, float* ch1, float* ch2, std::uint64_t start, std::uint64_t count)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    if (!ScpIsDataReady(h)) return status(UNSUCCESSFUL), 0;
    const std::uint64_t r = s->readSeq.load(std::memory_order_relaxed);
    const ScopeShared::Slot& slot = s->slot[r % ScopeShared::kSlots];
    const std::uint64_t n = slot.length;
    std::uint64_t m = 0;
    if (start < n) {
        m = std::min(count, n - start);
        if (ch1) std::memcpy(ch1, slot.ch[0] + start, m * sizeof(float));
        if (ch2) std::memcpy(ch2, slot.ch[1] + start, m * sizeof(float));
    }
    // The block is taken: the slot is free again and the scope idle until armed.
    s->readSeq.store(r + 1, std::memory_order_release);
    lib().running = false;
    return m;
}

}  // extern "C"
