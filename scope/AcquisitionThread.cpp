#include "AcquisitionThread.h"

#include "ProgramEnd.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/eventfd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace orvex {

std::string FormatFixed(double value, int decimals, char mark)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, value);
    std::string s(buf);
    for (char& c : s)
        if (c == '.') c = mark;
    return s;
}

THS3Thread::THS3Thread(const TLibTiePie& lib, TScopeState& scope, TMeasurementState& state,
                       TAcquisitionShared& shared, IAcquisitionHost& host, TAcquisitionSettings settings)
    : lib_(lib), scope_(scope), m_(state), shared_(shared), host_(host), settings_(std::move(settings))
{
    timerFd_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    cancelFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    dataReadyFd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

THS3Thread::~THS3Thread()
{
    Terminate();
    WaitFor();
    if (timerFd_ >= 0) ::close(timerFd_);
    if (cancelFd_ >= 0) ::close(cancelFd_);
    if (dataReadyFd_ >= 0) ::close(dataReadyFd_);
}

void THS3Thread::Resume()
{
    if (!thread_.joinable()) thread_ = std::thread([this] { Execute(); });
}

void THS3Thread::Terminate()
{
    terminated_ = true;
    const std::uint64_t one = 1;
    if (cancelFd_ >= 0) [[maybe_unused]] auto n = ::write(cancelFd_, &one, sizeof one);
}

void THS3Thread::WaitFor()
{
    if (thread_.joinable()) thread_.join();
}

void THS3Thread::WaitUs(int us, bool forData)
{
    itimerspec due{};
    due.it_value.tv_sec = us / 1000000;
    due.it_value.tv_nsec = long(us % 1000000) * 1000;
    if (due.it_value.tv_sec == 0 && due.it_value.tv_nsec == 0) due.it_value.tv_nsec = 1;
    ::timerfd_settime(timerFd_, 0, &due, nullptr);
    const bool data = forData && announced_;
    pollfd fds[3] = {{timerFd_, POLLIN, 0}, {cancelFd_, POLLIN, 0}, {dataReadyFd_, POLLIN, 0}};
    while (::poll(fds, data ? 3 : 2, -1) < 0 && errno == EINTR) {
    }
    std::uint64_t count;
    [[maybe_unused]] auto n = ::read(timerFd_, &count, sizeof count);
    // A wake-up (the measurement started) is used once; the end request stays visible in terminated_.
    [[maybe_unused]] auto w = ::read(cancelFd_, &count, sizeof count);
    // An announcement is used once: the caller asks the library whether the block is ready.
    if (data) [[maybe_unused]] auto d = ::read(dataReadyFd_, &count, sizeof count);
}

// Where the library offers it (ScpSetEventDataReady, Linux), the thread sleeps until
// the library announces a complete block instead of asking every 500 us: the block is
// taken as soon as it is ready, and the thread wakes a hundred times less often. The
// asking goes on, only less often, so that a block is never missed should an
// announcement be.
bool THS3Thread::announceBlocks()
{
    if (!lib_.pScpSetEventDataReady || dataReadyFd_ < 0) return false;
    lib_.ScpSetEventDataReady(scope_.ScopeHandle, dataReadyFd_);
    return lib_.LibGetLastStatus() == 0;
}

void THS3Thread::applyPriority()
{
    pthread_setname_np(pthread_self(), "HS3Thread");
    // Short waits keep their precision only without timer slack.
    ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
    static const int nice[] = {19, 10, 5, 0, -5, -10};
    const int p = std::clamp(settings_.ScanPriority, 0, 6);
    if (p == 6) {
        sched_param sp{};
        sp.sched_priority = sched_get_priority_max(SCHED_FIFO) / 2;
        // Refused without the right to raise priorities (CAP_SYS_NICE, an rtprio limit):
        // then the strongest nice value allowed, and the scope info window says so once.
        if (pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp) != 0) {
            for (int k = 5; k > 3 && ::setpriority(PRIO_PROCESS, 0, nice[k]) != 0; --k) {
            }
            host_.LogLine("Echtzeitpriorität verweigert");
        }
    } else {
        ::setpriority(PRIO_PROCESS, 0, nice[p]);
    }
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 32; ++cpu)
        if (settings_.ScanAffinity & (1 << cpu)) CPU_SET(cpu, &set);
    if (CPU_COUNT(&set) > 0) pthread_setaffinity_np(pthread_self(), sizeof set, &set);
}

void THS3Thread::Execute()
{
    if (!scope_.ScopeReady) return;
    m_.ThreadStopped = false;
    m_.WakeFd = cancelFd_;
    applyPriority();
    const TLogLine log = [this](const std::string& l) { host_.LogLine(l); };
    announced_ = announceBlocks();
    StartScope(lib_, scope_, m_.Wechselspannung, log);
    std::int64_t t0 = ReadCounter();
    int dump = 1;
    // Without the dump folder every dump would be skipped: do not even build them.
    std::error_code ec;
    dumping_ = settings_.DebugModus && std::filesystem::is_directory(settings_.DumpFolder, ec);
    const TpHandle h = scope_.ScopeHandle;
    while (!terminated_ && !ProgramEndRequested) {
        // 500 us while the high voltage is on; without a measurement nothing is due
        // that quickly, and a slower poll keeps the idle program off the processor
        // (the instrument's "Z1" wakes the wait at once).
        const int poll = m_.MessungAktiv ? kArmedPollUs : kIdlePollUs;
        // A block is taken as soon as it is ready: the library may report the scope as
        // no longer running once the block is complete, or only after it has been read.
        const bool ready = lib_.ScpIsDataReady(h);
        if (ready && m_.GrenzwertAusgeloest) {
            // A block that completed after a trip is read away, so that it can never
            // pass for the first block of the next measurement.
            lib_.ScpGetData2Ch(h, RawU.data(), RawI.data(), std::uint64_t(0), std::uint64_t(scope_.RecordLength.load()));
        }
        if (ready || lib_.ScpIsRunning(h)) {
            if (ready && !m_.GrenzwertAusgeloest) {
                takeRecord(t0, dump);
            } else {
                const std::int64_t tw = ReadCounter();
                // An armed scope whose library announces the block is asked seldom.
                WaitUs(announced_ ? kIdlePollUs : poll, true);
                if ((tw - t0) / TicksPerMs > settings_.NoTriggerMs) {
                    host_.SendCommand("X");
                    // Named only when a measurement waited in vain: after a trip, or with
                    // the instrument idle, the "X" is a precaution and the trip stays the
                    // state the operator sees.
                    if (m_.MessungAktiv && !m_.GrenzwertAusgeloest) host_.NoDataSwitchOff();
                    lib_.ScpStop(h);
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
            }
        } else {
            WaitUs(poll);
            if (m_.MessungAktiv) {
                SetupSampling(lib_, scope_, m_.Wechselspannung);
                lib_.ScpStart(h);
                t0 = ReadCounter();
                m_.ScopeNeuInit = false;
            }
        }
    }
    m_.WakeFd = -1;
    if (announced_) lib_.ScpSetEventDataReady(h, -1);  // before the descriptor is closed
    lib_.ScpStop(h);
    shared_.Ring.SampleReady = false;
    m_.ThreadStopped = true;
}

void THS3Thread::takeRecord(std::int64_t& t0, int& dump)
{
    const TpHandle h = scope_.ScopeHandle;
    t0 = ReadCounter();
    const int n = scope_.RecordLength;
    lib_.ScpGetData2Ch(h, RawU.data(), RawI.data(), std::uint64_t(0), std::uint64_t(n));
    std::string text;
    if (dumping_) {
        text.reserve(size_t(n) * 24);
        for (int i = 0; i < n; ++i)
            text += FormatFixed(RawI[i], 5, settings_.DecimalMark) + ';' + FormatFixed(RawU[i], 5, settings_.DecimalMark) + "\r\n";
    }
    m_.AcqCount.fetch_add(1);
    m_.AcqTicks.fetch_add(ReadCounter() - t0);
    const double fI = m_.StromBereichWert / 7.5 * scope_.Gain_Ch1;
    const double fU = m_.SpannungsBereichWert / 7.5 * scope_.Gain_Ch2;
    if (dumping_) {
        text += "F1: " + FormatFixed(fI, 5, settings_.DecimalMark) + "\r\nF2: " + FormatFixed(fU, 5, settings_.DecimalMark) + "\r\n";
        // A dump that cannot be written is skipped; the measurement goes on.
        std::ofstream out(settings_.DumpFolder + "/testdaten_" + std::to_string(dump) + ".csv", std::ios::binary | std::ios::trunc);
        if (out) out << text;
        ++dump;
    }
    // Re-arm before evaluating: the scope records the next block meanwhile.
    if (!ProgramEndRequested && m_.MessungAktiv) {
        if (m_.ScopeNeuInit) SetupSampling(lib_, scope_, m_.Wechselspannung);
        lib_.ScpStart(h);
        t0 = ReadCounter();
    }
    if (m_.AutostartModus && m_.SollwertManuell == m_.RampenSollwert) {
        const int next = m_.RampenSollwert += m_.Schrittweite;
        std::string command = "S";
        command += std::to_string(next);
        host_.SendCommand(command);
    }
    TSampleRing& ring = shared_.Ring;
    const int s = ring.BeginWrite(ring.LastSlot.load());
    const int j = Evaluate(s, fI, fU);
    ring.EndWrite(s);
    if (j != kUnusable && m_.MessungAktiv) {
        if (!shared_.ResetRequested) shared_.KennpunktIndex.store(j);
        ring.Publish(s);
    }
    const int d = settings_.Delayafterscan;
    if (d >= 1000) std::this_thread::sleep_for(std::chrono::milliseconds(d / 1000));
    else if (d >= 50) WaitUs(d);
}

// As for a limit trip: no further record until the next start, the output off.
void THS3Thread::switchOff()
{
    m_.GrenzwertAusgeloest = true;
    host_.SendCommand("X");
    if (lib_.ScpIsRunning(scope_.ScopeHandle)) lib_.ScpStop(scope_.ScopeHandle);
    if (m_.AutostartModus) host_.SendCommand("S0");
}

int THS3Thread::Evaluate(int s, double fI, double fU)
{
    TSample& R = shared_.Ring.Slots[s];
    TEvalInputs in;
    in.rawU = RawU.data();
    in.rawI = RawI.data();
    in.N = std::max(1, scope_.RecordLength.load());
    in.Samplefreq = m_.Wechselspannung ? scope_.SamplefreqAC : scope_.SamplefreqDC;
    in.fI = fI;
    in.fU = fU;
    in.OffsetCh1 = scope_.Offset_Ch1;
    in.OffsetCh2 = scope_.Offset_Ch2;
    in.MAxMethode = m_.MAxMethode;
    in.BereichI = m_.StromBereichWert;
    in.BereichU = m_.SpannungsBereichWert;
    in.EinheitI = m_.StromEinheit.get();
    in.EinheitU = m_.SpannungsEinheit.get();
    if (!EvaluateRecord(in, R)) {
        // A sample that is not a number is a scope fault: the record says nothing about
        // the object, and no limit could be checked on it.
        if (!invalidLogged_) host_.LogLine("Ungültige Messwerte");
        invalidLogged_ = true;
        if (m_.MessungAktiv) {
            switchOff();
            host_.InvalidSamples();
        }
        return kUnusable;
    }

    // Limit check at K, strictly above the positive limits, only while measuring.
    const int K = R.KIndex;
    const double uLimit = m_.SpannungsGrenze, iLimit = m_.StromGrenze;
    if ((R.U[K] > uLimit || R.I[K] > iLimit) && m_.MessungAktiv) {
        switchOff();
        host_.ShowLimitError({R.U[K] > uLimit, R.I[K] > iLimit, R.U[K], R.I[K], uLimit, iLimit, R.BereichU, R.BereichI,
                              R.EinheitU, R.EinheitI});
        host_.LogLine("Grenzwertüberschreitung K=" + std::to_string(K) + " X=" +
                      FormatFixed(R.U[K], 4, settings_.DecimalMark) + " y=" + FormatFixed(R.I[K], 4, settings_.DecimalMark));
    }

    if (shared_.ResetRequested.exchange(false)) shared_.KennpunktIndex.store(-1);
    const int j = shared_.KennpunktIndex.load();
    if (!m_.KennlinieAnzeigen) return j;
    return shared_.Kennpunkte.Add(j, R.U[K], R.I[K], m_.Sollwert, in.EinheitU, in.EinheitI);
}

}  // namespace orvex
