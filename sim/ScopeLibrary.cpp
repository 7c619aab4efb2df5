// The virtual station's scope library: the vendor's entry points, served from the
// block that a running station shares. No station, no device in the list. It keeps
// the real library's protocol strictly: nothing works before LibInit, one block per
// ScpStart, a block ready only after its post-trigger part, the trigger time-out, the
// real defaults after opening, and the real status codes. The data-ready event is set
// only once the block is complete, from a thread of the library's own, as the real
// library sets it from its USB thread.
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
#include <thread>

namespace {

using sim::ScopeShared;

constexpr TpHandle kHandle = 0x5C0B;
constexpr std::uint16_t kExt1Index = 0;
constexpr double kDefaultTimeOut = 0.1;       // seconds, the real default
constexpr std::int64_t kNever = -1;           // no trigger of the scope's own

// Status codes of the interface.
constexpr std::int32_t SUCCESS = 0, VALUE_CLIPPED = 1, VALUE_MODIFIED = 2, UNSUCCESSFUL = -1,
                       INVALID_HANDLE = -3, INVALID_VALUE = -4, INVALID_CHANNEL = -5,
                       INVALID_INDEX = -8, INVALID_TRIGGER_INPUT = -17, NOT_INITIALIZED = -25,
                       MEASUREMENT_RUNNING = -31;

// Input ranges of the device.
constexpr double kRanges[] = {0.2, 0.4, 0.8, 2, 4, 8, 20, 40, 80};

// The settings of an opened scope; open sets the real defaults.
struct Setup {
    double frequency = 312500;
    std::uint64_t length = 5000;
    double preSampleRatio = 0;
    double range[2] = {8, 8};
    bool autoRanging[2] = {true, true};
    bool channelTrigger[2] = {true, false};  // channel 1's trigger is on after opening
    bool ext1 = false;
    std::uint64_t ext1Kind = TK_RISINGEDGE;
    double timeOut = kDefaultTimeOut;
    float lastPeak[2] = {0, 0};  // for auto ranging: the previous block's peak
};

struct Library {
    std::mutex mutex;
    std::atomic<int> inits{0};  // LibInit's reference count
    ScopeShared* shared = nullptr;
    int fd = -1;
    bool listed = false;
    bool open = false;
    // ScpStart armed a block that is neither read nor stopped. With the set-up in force
    // at that start, which the notifier reads as well: when the scope triggers by
    // itself (kNever: only a pulse triggers it), the block's length and the time its
    // post-trigger part takes.
    std::atomic<bool> started{false};
    std::atomic<std::int64_t> selfTriggerNs{kNever};
    std::atomic<std::uint64_t> armedLength{0};
    std::atomic<std::int64_t> armedPostNs{0};
    Setup setup;
    // ScpSetEventDataReady: the descriptor, and the thread that sets it.
    std::atomic<int> readyFd{-1};
    std::thread notifier;
    std::atomic<bool> notifierStop{false};
    ~Library();
};

Library& lib()
{
    static Library l;
    return l;
}

// The status is per thread, as each caller reads its own. In the static TLS block
// (initial-exec): a dynamically allocated TLS block of a dlopen()ed library is what
// LeakSanitizer (clang 14, glibc 2.36) cannot walk at the program's end.
[[gnu::tls_model("initial-exec")]] thread_local std::int32_t lastStatus = SUCCESS;

void status(std::int32_t s) { lastStatus = s; }

// Every call but the Lib* ones fails until LibInit.
bool initialised()
{
    if (lib().inits.load() > 0) return true;
    status(NOT_INITIALIZED);
    return false;
}

std::int64_t monotonicNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

bool stationAlive(const ScopeShared* s)
{
    if (!s || s->magic != sim::kScopeMagic || s->version != sim::kScopeVersion) return false;
    const pid_t pid = s->stationPid.load();
    return pid > 0 && (::kill(pid, 0) == 0 || errno == EPERM);
}

void stopNotifier(Library& l);

void unmap(Library& l)
{
    stopNotifier(l);  // it reads the block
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
    if (!initialised()) return nullptr;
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
    if (!initialised()) return nullptr;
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

// The block's post-trigger part in nanoseconds: it must be recorded before the block is ready.
std::int64_t postTriggerNs(const Setup& u)
{
    return std::int64_t((1.0 - u.preSampleRatio) * double(u.length) / u.frequency * 1e9);
}

// A trigger the scope gives itself: after the time-out with no pulse, or at once by a
// channel trigger left on (noise crosses its level). The block holds no pulse. Called
// by the program's calls and by the notifier: whoever takes the armed state fills it.
void selfTrigger(Library& l, ScopeShared* s)
{
    if (!l.started || s->state.load(std::memory_order_acquire) != ScopeShared::kArmed) return;
    const std::int64_t due = l.selfTriggerNs.load();
    if (due == kNever || monotonicNs() < due) return;
    std::uint32_t armed = ScopeShared::kArmed;
    if (!s->state.compare_exchange_strong(armed, ScopeShared::kFilling, std::memory_order_acq_rel)) return;
    ScopeShared::Block& b = s->block;
    b.length = l.armedLength.load();
    std::memset(b.ch[0], 0, b.length * sizeof(float));
    std::memset(b.ch[1], 0, b.length * sizeof(float));
    b.triggerNs = due;
    b.readyNs.store(due + l.armedPostNs.load(), std::memory_order_relaxed);
    b.seenNs.store(0, std::memory_order_relaxed);
    sim::SetState(*s, ScopeShared::kCaptured);
}

// The library's own thread: sets the data-ready event once per block, when the block
// is complete (its post-trigger part recorded), and gives the armed scope its own
// trigger when that is due, whether or not the program asks meanwhile.
void notify(Library& l, ScopeShared* s)
{
    constexpr std::uint64_t kNone = ~std::uint64_t(0);
    // A block already complete when the event was set is not announced: the event
    // tells of new data.
    std::uint64_t announced = kNone;  // the change count of the block announced last
    {
        const std::uint32_t seen = s->stateChanges.load(std::memory_order_acquire);
        if (l.started && s->state.load(std::memory_order_acquire) == ScopeShared::kCaptured &&
            monotonicNs() >= s->block.readyNs.load(std::memory_order_relaxed))
            announced = seen;
    }
    while (!l.notifierStop.load()) {
        const std::uint32_t seen = s->stateChanges.load(std::memory_order_acquire);
        const std::uint32_t state = s->state.load(std::memory_order_acquire);
        const std::int64_t now = monotonicNs();
        std::int64_t deadline = -1;
        if (l.started && state == ScopeShared::kArmed && l.selfTriggerNs.load() != kNever) {
            deadline = l.selfTriggerNs.load();
            if (now >= deadline) {
                selfTrigger(l, s);
                continue;
            }
        } else if (l.started && state == ScopeShared::kCaptured && announced != seen) {
            deadline = s->block.readyNs.load(std::memory_order_relaxed);
            // Not for a block that a new start or a read has just ended.
            if (now >= deadline && s->stateChanges.load(std::memory_order_acquire) == seen) {
                announced = seen;
                const std::uint64_t one = 1;
                if (const int fd = l.readyFd.load(); fd >= 0) [[maybe_unused]] auto n = ::write(fd, &one, sizeof one);
                continue;
            }
        }
        sim::WaitStateChange(*s, seen, deadline);
    }
}

void stopNotifier(Library& l)
{
    if (!l.notifier.joinable()) return;
    l.notifierStop = true;
    if (l.shared) sim::AnnounceStateChange(*l.shared);
    l.notifier.join();
    l.notifierStop = false;
}

void startNotifier(Library& l, ScopeShared* s)
{
    if (!l.notifier.joinable()) l.notifier = std::thread([&l, s] { notify(l, s); });
}

Library::~Library() { stopNotifier(*this); }

bool blockReady(Library& l, ScopeShared* s)
{
    selfTrigger(l, s);
    return l.started && s->state.load(std::memory_order_acquire) == ScopeShared::kCaptured &&
           monotonicNs() >= s->block.readyNs.load(std::memory_order_relaxed);
}

bool validChannel(std::uint16_t ch)
{
    if (ch < 2) return true;
    status(INVALID_CHANNEL);
    return false;
}

}  // namespace

extern "C" {

void LibInit()
{
    Library& l = lib();
    std::lock_guard g(l.mutex);
    const int n = ++l.inits;
    if (l.shared) l.shared->libraryInits = n;
}

TpBool LibIsInitialized() { return lib().inits.load() > 0 ? 1 : 0; }

// Each LibExit balances one LibInit; the last one closes what is open.
void LibExit()
{
    Library& l = lib();
    std::lock_guard g(l.mutex);
    if (l.inits.load() == 0) return;
    const int n = --l.inits;
    if (l.shared) {
        l.shared->libraryInits = n;
        note(l.shared, "library exit, %d left", n);
    }
    if (n > 0) return;
    stopNotifier(l);
    l.readyFd = -1;
    if (l.shared && l.open) sim::SetState(*l.shared, ScopeShared::kIdle);
    l.open = false;
    l.started = false;
    l.listed = false;
    unmap(l);
}

std::uint64_t LibGetVersion()
{
    return (std::uint64_t(0) << 48) | (std::uint64_t(9) << 32) | (std::uint64_t(3) << 16) | 1;
}

std::int32_t LibGetLastStatus() { return lastStatus; }

void ObjClose(TpHandle h)
{
    ScopeShared* s = scope(h);
    if (!s) return;
    Library& l = lib();
    stopNotifier(l);
    l.readyFd = -1;
    sim::SetState(*s, ScopeShared::kIdle);
    s->closes.fetch_add(1);
    note(s, "close");
    l.open = false;
    l.started = false;
}

void LstUpdate()
{
    if (!initialised()) return;
    Library& l = lib();
    std::lock_guard g(l.mutex);
    attach(l);
    l.listed = stationAlive(l.shared);
    if (l.shared) l.shared->libraryInits = l.inits.load();
    status(SUCCESS);
}

// The length of the name without its terminating zero; with a buffer, as much of the
// name as fits beside the zero.
std::uint32_t LstDevGetName(std::uint32_t idKind, std::uint32_t id, char* name, std::uint32_t length)
{
    ScopeShared* s = device(idKind, id);
    if (!s) return 0;
    const std::uint32_t n = std::uint32_t(::strnlen(s->name, sizeof s->name));
    if (!name || length == 0) return n;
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

// One user at a time: the device is refused while it is open.
TpHandle LstOpenOscilloscope(std::uint32_t idKind, std::uint32_t id)
{
    ScopeShared* s = device(idKind, id);
    if (!s) return LIBTIEPIE_HANDLE_INVALID;
    Library& l = lib();
    if (l.open || s->busy.load()) return status(UNSUCCESSFUL), LIBTIEPIE_HANDLE_INVALID;
    l.open = true;
    l.started = false;
    l.setup = Setup{};
    sim::SetState(*s, ScopeShared::kIdle);
    s->triggerEnabled = 0;
    s->triggerKind = std::uint32_t(TK_RISINGEDGE);
    return kHandle;
}

std::uint16_t DevTrGetInputIndexById(TpHandle h, std::uint32_t id)
{
    ScopeShared* s = scope(h);
    if (!s) return LIBTIEPIE_TRIGGERIO_INDEX_INVALID;
    if (id != TIID_EXT1 || s->noExt1.load()) return status(INVALID_VALUE), LIBTIEPIE_TRIGGERIO_INDEX_INVALID;
    return kExt1Index;
}

TpBool DevTrInSetEnabled(TpHandle h, std::uint16_t input, TpBool enable)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    if (input != kExt1Index) return status(INVALID_TRIGGER_INPUT), 0;
    lib().setup.ext1 = enable != 0;
    note(s, "trigger input EXT 1 %s", enable ? "on" : "off");
    return enable ? 1 : 0;
}

std::uint64_t DevTrInSetKind(TpHandle h, std::uint16_t input, std::uint64_t kind)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    if (input != kExt1Index) return status(INVALID_TRIGGER_INPUT), 0;
    Library& l = lib();
    if (kind != TK_RISINGEDGE && kind != TK_FALLINGEDGE) return status(INVALID_VALUE), l.setup.ext1Kind;
    l.setup.ext1Kind = kind;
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
    if (!scope(h) || !validChannel(ch)) return 0;
    lib().setup.channelTrigger[ch] = enable != 0;
    return enable ? 1 : 0;
}

TpBool ScpChSetAutoRanging(TpHandle h, std::uint16_t ch, TpBool enable)
{
    if (!scope(h) || !validChannel(ch)) return 0;
    lib().setup.autoRanging[ch] = enable != 0;
    return enable ? 1 : 0;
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
    // The next range up from the request.
    double chosen = kRanges[std::size(kRanges) - 1];
    for (double r : kRanges)
        if (r >= range) {
            chosen = r;
            break;
        }
    if (range > kRanges[std::size(kRanges) - 1]) status(VALUE_CLIPPED);
    else if (chosen != range) status(VALUE_MODIFIED);
    lib().setup.range[ch] = chosen;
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

// A time-out in seconds, or TO_INFINITY: wait for the trigger for ever.
double ScpSetTriggerTimeOut(TpHandle h, double timeout)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    if (timeout != TO_INFINITY && !(timeout >= 0)) return status(INVALID_VALUE), lib().setup.timeOut;
    constexpr double kLongest = 1e6;  // seconds: longer ones are clipped, as the device does
    if (timeout > kLongest) {
        status(VALUE_CLIPPED);
        timeout = kLongest;
    }
    lib().setup.timeOut = timeout;
    note(s, "trigger time-out %g", timeout);
    return timeout;
}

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
    Setup& u = lib().setup;
    if (actual > 0) u.frequency = actual;
    note(s, "sample frequency %.15g", u.frequency);
    return u.frequency;
}

double ScpGetSampleFrequency(TpHandle h) { return scope(h) ? lib().setup.frequency : 0; }

std::uint64_t ScpSetRecordLength(TpHandle h, std::uint64_t length)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    std::uint64_t actual = std::clamp<std::uint64_t>(length, 1, sim::kMaxRecord);
    if (actual != length) status(VALUE_CLIPPED);
    lib().setup.length = actual;
    note(s, "record length %llu", static_cast<unsigned long long>(actual));
    return actual;
}

std::uint64_t ScpGetRecordLength(TpHandle h) { return scope(h) ? lib().setup.length : 0; }

double ScpSetPreSampleRatio(TpHandle h, double ratio)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    const double r = std::clamp(ratio, 0.0, 1.0);
    if (r != ratio) status(VALUE_CLIPPED);
    lib().setup.preSampleRatio = r;
    note(s, "pre-sample ratio %g", r);
    return r;
}

// Arms one block. Auto ranging picks each input's range from the previous block.
TpBool ScpStart(TpHandle h)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    Library& l = lib();
    if (!stationAlive(s)) return status(UNSUCCESSFUL), 0;
    if (l.started && s->state.load(std::memory_order_acquire) != ScopeShared::kCaptured)
        return status(MEASUREMENT_RUNNING), 0;
    if (l.started) s->dropped.fetch_add(1, std::memory_order_relaxed);  // complete, never read
    Setup& u = l.setup;
    for (int ch = 0; ch < 2; ++ch) {
        double r = u.range[ch];
        if (u.autoRanging[ch]) {
            r = kRanges[std::size(kRanges) - 1];
            for (double c : kRanges)
                if (c >= 1.1 * u.lastPeak[ch]) {
                    r = c;
                    break;
                }
        }
        s->range[ch] = r;
    }
    s->sampleFrequency = u.frequency;
    s->recordLength = u.length;
    s->preSampleRatio = u.preSampleRatio;
    s->triggerEnabled = u.ext1 ? 1 : 0;
    s->triggerKind = std::uint32_t(u.ext1Kind);
    const std::int64_t armNs = monotonicNs();
    const bool channel = u.channelTrigger[0] || u.channelTrigger[1];
    l.selfTriggerNs = channel ? armNs : u.timeOut >= 0 ? armNs + std::int64_t(u.timeOut * 1e9) : kNever;
    l.armedLength = u.length;
    l.armedPostNs = postTriggerNs(u);
    l.started = true;
    sim::SetState(*s, ScopeShared::kArmed);
    return 1;
}

// Ends the measurement; a block not yet read is gone.
TpBool ScpStop(TpHandle h)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    Library& l = lib();
    // A pulse filling the block at this moment finishes first.
    s->lastStopNs.store(monotonicNs(), std::memory_order_relaxed);
    std::uint32_t st = s->state.load(std::memory_order_acquire);
    while (st == ScopeShared::kFilling) st = s->state.load(std::memory_order_acquire);
    if (l.started && st == ScopeShared::kCaptured) s->dropped.fetch_add(1, std::memory_order_relaxed);
    l.started = false;
    sim::SetState(*s, ScopeShared::kIdle);
    return 1;
}

// New, unread data: the block is complete, its post-trigger part recorded.
TpBool ScpIsDataReady(TpHandle h)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    if (!blockReady(lib(), s)) return 0;
    std::int64_t unseen = 0;
    s->block.seenNs.compare_exchange_strong(unseen, monotonicNs(), std::memory_order_relaxed);
    return 1;
}

// Measuring from ScpStart; then, as the station chooses, until the block is complete
// or until it has been read.
TpBool ScpIsRunning(TpHandle h)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    Library& l = lib();
    if (!l.started) return 0;
    if (s->runningUntilRead.load(std::memory_order_relaxed)) return 1;
    return blockReady(l, s) ? 0 : 1;
}

std::uint64_t ScpGetData2Ch(TpHandle h, float* ch1, float* ch2, std::uint64_t start, std::uint64_t count)
{
    ScopeShared* s = scope(h);
    if (!s) return 0;
    Library& l = lib();
    if (!blockReady(l, s)) return status(UNSUCCESSFUL), 0;
    const ScopeShared::Block& b = s->block;
    const std::uint64_t n = b.length;
    std::uint64_t m = 0;
    if (start < n) {
        m = std::min(count, n - start);
        if (ch1) std::memcpy(ch1, b.ch[0] + start, m * sizeof(float));
        if (ch2) std::memcpy(ch2, b.ch[1] + start, m * sizeof(float));
    }
    if (m < count) status(VALUE_CLIPPED);
    for (int c = 0; c < 2; ++c) {
        if (!l.setup.autoRanging[c]) continue;
        float peak = 0;
        for (std::uint64_t k = 0; k < n; ++k) peak = std::max(peak, std::fabs(b.ch[c][k]));
        l.setup.lastPeak[c] = peak;
    }
    // Read: the scope is idle until it is armed again.
    s->reads.fetch_add(1, std::memory_order_relaxed);
    l.started = false;
    sim::SetState(*s, ScopeShared::kIdle);
    return m;
}

// The event descriptor is written (an eventfd count of 1) each time a block is
// complete; below 0 the event is off. Closing the scope or the library turns it off.
void ScpSetEventDataReady(TpHandle h, int fdEvent)
{
    ScopeShared* s = scope(h);
    if (!s) return;
    Library& l = lib();
    if (fdEvent < 0) {
        stopNotifier(l);
        l.readyFd = -1;
        return;
    }
    l.readyFd = fdEvent;
    startNotifier(l, s);
}

}  // extern "C"
