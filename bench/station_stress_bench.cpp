// The virtual station under stress: pulses at a fixed rate with long records, fetched
// through the scope library the way the acquisition thread does. Counts pulses due,
// pulses fired and blocks delivered. The scope arms one block per start, so pulses
// while it is not armed are missed by design (missed_unarmed); a block complete but
// never read is lost (lost_armed: must stay 0).
//   build/orvex-bench --benchmark_filter=StationStress   (ORVEX_STRESS_SECONDS, default 60)
#include "LibTiePie.h"
#include "ScopeShared.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Station {
    pid_t pid = -1;
    std::string dir;

    explicit Station(double hz)
    {
        char tmpl[] = "/tmp/orvex-stress-XXXXXX";
        dir = ::mkdtemp(tmpl);
        const std::string hzText = std::to_string(int(hz));
        std::vector<std::string> args = {ORVEX_STATION, "--headless", "--instrument", dir + "/instrument", "--panel",
                                         dir + "/panel", "--scope", dir + "/scope", "--pulse-hz", hzText};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        ::posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&fa);
        for (int i = 0; i < 200 && ::access((dir + "/scope").c_str(), F_OK) != 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ~Station()
    {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, nullptr, 0);
        std::system(("rm -rf " + dir).c_str());
    }
    void command(const std::string& c) const
    {
        const int fd = ::open((dir + "/instrument").c_str(), O_RDWR | O_NOCTTY);
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
        [[maybe_unused]] auto n = ::write(fd, c.data(), c.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ::close(fd);
    }
    const sim::ScopeShared* shared() const
    {
        const int fd = ::shm_open(sim::ScopeMemoryName(dir + "/scope").c_str(), O_RDONLY, 0);
        void* p = ::mmap(nullptr, sizeof(sim::ScopeShared), PROT_READ, MAP_SHARED, fd, 0);
        ::close(fd);
        return static_cast<const sim::ScopeShared*>(p);
    }
};

void BM_StationStress(benchmark::State& state)
{
    const double hz = double(state.range(0));
    const std::uint64_t length = std::uint64_t(state.range(1));
    const char* env = std::getenv("ORVEX_STRESS_SECONDS");
    const double seconds = env ? std::atof(env) : 60.0;

    Station station(hz);
    setenv("ORVEX_STATION_SCOPE", (station.dir + "/scope").c_str(), 1);
    orvex::TLibTiePie lib;
    if (!lib.Load(ORVEX_VIRTUAL_SCOPE)) {
        state.SkipWithError("virtual scope library not found");
        return;
    }
    lib.LstUpdate();
    const TpHandle h = lib.LstOpenOscilloscope(IDKIND_INDEX, 0u);
    const std::uint16_t ext1 = lib.DevTrGetInputIndexById(h, TIID_EXT1);
    lib.DevTrInSetEnabled(h, ext1, TpBool(1));
    // As the program sets it up: no channel trigger, no time-out, fixed ranges.
    for (std::uint16_t ch = 0; ch < 2; ++ch) {
        lib.ScpChTrSetEnabled(h, ch, TpBool(0));
        lib.ScpChSetAutoRanging(h, ch, TpBool(0));
    }
    lib.ScpSetTriggerTimeOut(h, TO_INFINITY);
    lib.ScpSetSampleFrequency(h, 5e6);
    lib.ScpSetRecordLength(h, length);
    std::vector<float> u(length), i(length);
    const sim::ScopeShared* shared = station.shared();

    // The acquisition thread runs time-critical; so does this stand-in (where allowed).
    sched_param sp{};
    sp.sched_priority = sched_get_priority_max(SCHED_FIFO) - 1;
    pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);

    for (auto _ : state) {
        lib.ScpStart(h);
        station.command("VR2;IR6;BR1;S400;O;");
        // Counting starts with the first block in hand and the scope armed again.
        while (!lib.ScpIsDataReady(h)) std::this_thread::sleep_for(std::chrono::microseconds(200));
        lib.ScpGetData2Ch(h, u.data(), i.data(), std::uint64_t(0), length);
        lib.ScpStart(h);
        const std::uint64_t pulses0 = shared->pulses.load();
        const std::uint64_t missed0 = shared->missed.load(), dropped0 = shared->dropped.load();
        const auto t0 = Clock::now();
        std::uint64_t delivered = 0;
        while (Clock::now() - t0 < std::chrono::duration<double>(seconds)) {
            if (lib.ScpIsDataReady(h)) {
                lib.ScpGetData2Ch(h, u.data(), i.data(), std::uint64_t(0), length);
                lib.ScpStart(h);  // re-armed at once, as the acquisition thread does
                ++delivered;
            } else {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
            }
        }
        const double elapsed = std::chrono::duration<double>(Clock::now() - t0).count();
        const std::uint64_t fired = shared->pulses.load() - pulses0;
        const std::uint64_t missed = shared->missed.load() - missed0, dropped = shared->dropped.load() - dropped0;
        station.command("X;");
        state.SetIterationTime(elapsed);
        state.counters["due"] = elapsed * hz;
        state.counters["fired"] = double(fired);
        state.counters["delivered"] = double(delivered);
        state.counters["missed_unarmed"] = double(missed);
        state.counters["lost_armed"] = double(dropped);
        state.counters["delivered_per_due"] = double(delivered) / (elapsed * hz);
    }
    lib.Unload();
}

}  // namespace

BENCHMARK(BM_StationStress)->Args({200, 50000})->Args({500, 50000})->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
