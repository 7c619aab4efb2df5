// The whole program against the virtual station at 200 pulses a second with
// 50,000-sample records. The scope arms one block per start, as the real one does:
// a pulse while it records the post-trigger part of the last block, or before the
// program has read it and started again, is missed. Every block a pulse made while
// the scope was armed must be read (lost_armed 0); taken_share is the part of all
// pulses that became records. Also the trip latency: from a block being ready in the
// scope to "X;" on the instrument's line, and the program's own part of it.
//   build/orvex-bench --benchmark_filter=Program   (ORVEX_PROGRAM_SECONDS, default 30)
#include "StationHelpers.h"

#include <benchmark/benchmark.h>

#include <pthread.h>
#include <sched.h>
#include <sys/prctl.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <sstream>

namespace {

using namespace benchhelp;

struct Setup {
    std::string dir;
    pid_t station = -1, program = -1;
    int panelIn = -1;  // the station's standard input: panel lines
    const sim::ScopeShared* scope = nullptr;

    Setup(int hz, const std::string& extraIni)
    {
        char tmpl[] = "/tmp/orvex-program-XXXXXX";
        dir = ::mkdtemp(tmpl);
        int fds[2];
        if (::pipe(fds) != 0) return;
        panelIn = fds[1];
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        station = spawn({ORVEX_STATION, "--headless", "--instrument", dir + "/instrument", "--panel", dir + "/panel",
                         "--scope", dir + "/scope", "--transcript", dir + "/transcript", "--pulse-hz",
                         std::to_string(hz)},
                        {}, fds[0]);
        ::close(fds[0]);
        waitForFile(dir + "/scope");
        std::system(("mkdir -p " + dir + "/station/Config").c_str());
        std::ofstream ini(dir + "/station/Config/VENDRICK.INI", std::ios::binary);
        ini << "[MESSGERAET]\r\nPort=" << dir << "/instrument\r\n[BEDIENPANEL]\r\nPort=" << dir
            << "/panel\r\n[PROGRAMM]\r\nAAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=0\r\n" << extraIni;
        ini.close();
        setenv("ORVEX_SCOPE_LIBRARY", ORVEX_VIRTUAL_SCOPE, 1);
        setenv("ORVEX_STATION_SCOPE", (dir + "/scope").c_str(), 1);
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        program = spawn({ORVEX_PROGRAM}, dir + "/station");
        scope = mapScope(dir + "/scope");
        std::this_thread::sleep_for(std::chrono::milliseconds(3000));
    }
    void panel(const std::string& line)
    {
        const std::string l = "panel " + line + "\n";
        [[maybe_unused]] auto n = ::write(panelIn, l.data(), l.size());
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    ~Setup()
    {
        ::kill(program, SIGTERM);
        ::waitpid(program, nullptr, 0);
        [[maybe_unused]] auto n = ::write(panelIn, "quit\n", 5);
        ::close(panelIn);
        ::waitpid(station, nullptr, 0);
        if (!std::getenv("ORVEX_TRIP_TRACE")) std::system(("rm -rf " + dir).c_str());
    }
};

// The machine's own lateness beside the trips, as the baseline of the trip figures: a
// thread of the lowest real-time priority (above every ordinary thread, below the
// program's acquisition thread and the station) sleeping 500 us to an absolute time.
// On a shared virtual machine its processor is sometimes not run for milliseconds;
// no program can then be quicker. over_1ms is the share of its wake-ups more than
// 1 ms late, stalled the share of the time those wake-ups were late by.
struct MachineProbe {
    std::atomic<bool> stop{false};
    std::vector<std::int64_t> late;
    std::int64_t startNs = now(), endNs = 0;
    std::thread thread{[this] { run(); }};

    static std::int64_t now()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return std::int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
    }
    void run()
    {
        sched_param sp{};
        sp.sched_priority = sched_get_priority_min(SCHED_FIFO);
        pthread_setschedparam(pthread_self(), SCHED_FIFO, &sp);
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0, 0, 0);
        late.reserve(1 << 20);
        for (std::int64_t due = now() + 500000; !stop; due += 500000) {
            const timespec ts{time_t(due / 1000000000), long(due % 1000000000)};
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
            }
            const std::int64_t l = now() - due;
            late.push_back(l);
            if (l > 500000) due = now();  // after a stall, on from now
        }
    }
    void finish(benchmark::State& state)
    {
        stop = true;
        thread.join();
        endNs = now();
        std::int64_t over = 0, stalled = 0;
        for (std::int64_t l : late)
            if (l > 1000000) ++over, stalled += l;
        state.counters["machine_wakeups"] = double(late.size());
        state.counters["machine_over_1ms_share"] = late.empty() ? 0.0 : double(over) / double(late.size());
        state.counters["machine_stalled_share"] = double(stalled) / double(std::max<std::int64_t>(1, endNs - startNs));
    }
};

void BM_ProgramAt200Hz(benchmark::State& state)
{
    const char* env = std::getenv("ORVEX_PROGRAM_SECONDS");
    const double seconds = env ? std::atof(env) : 30.0;
    for (auto _ : state) {
        // 11 ms at 5 MHz: 50,000 samples a record.
        Setup s(200, "Stromlimit=100\r\nSpannungslimit=100\r\n[ADCSetup]\r\nSamplefreqDC=5000000\r\n");
        if (!s.scope) {
            state.SkipWithError("no station");
            return;
        }
        // 1 kV and 1 mA, element "1 +", 30 % manual: the varistor draws little current.
        for (const char* l : {"A+", "A+", "A+", "A+", "A+", "A+", "B+", "B+", "C+1", "D+30", "S"}) s.panel(l);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        const std::uint64_t p0 = s.scope->pulses, r0 = s.scope->reads, m0 = s.scope->missed, d0 = s.scope->dropped;
        const double c0 = cpuSeconds(s.program);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpuSeconds(s.program) - c0;
        const std::uint64_t pulses = s.scope->pulses - p0, records = s.scope->reads - r0, missed = s.scope->missed - m0,
                            dropped = s.scope->dropped - d0;
        state.SetIterationTime(elapsed);
        state.counters["pulses"] = double(pulses);
        state.counters["records"] = double(records);
        state.counters["missed_unarmed"] = double(missed);
        state.counters["lost_armed"] = double(dropped);
        state.counters["taken_share"] = pulses ? double(records) / double(pulses) : 0.0;
        state.counters["program_cores"] = cpu / elapsed;
    }
}

// Each record trips at once (voltage limit 1 %). For every "X" the station receives it
// notes the time since the newest block was ready in the library (total), the part
// until the program first found it ready (its poll interval and its timer's
// lateness) and the program's part up to its ScpStop right after writing the "X"
// (program); the rest of the total is the station's (the pseudo-terminal and the
// station's event loop). Beside them the machine's own lateness (MachineProbe). ORVEX_TRIPS (default 200) trips; ORVEX_TRIP_TRACE=1 prints
// every total and keeps the run's folder (transcript) under /tmp.
void BM_ProgramTripLatency(benchmark::State& state)
{
    const char* env = std::getenv("ORVEX_TRIPS");
    const int trips = env ? std::max(1, std::atoi(env)) : 200;
    for (auto _ : state) {
        Setup s(50, state.range(0) == 50000 ? "Spannungslimit=1\r\n[ADCSetup]\r\nSamplefreqDC=5000000\r\n"
                                            : "Spannungslimit=1\r\n");
        for (const char* l : {"A+", "A+", "A+", "A+", "A+", "A+", "B+", "B+", "C+1", "D+30"}) s.panel(l);
        std::vector<double> total, seen, program, stationPart;
        MachineProbe machine;
        for (int trip = 0; trip < trips; ++trip) {
            const std::uint64_t before = s.scope->offCommands;
            s.panel("S");  // on; the first record trips
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (s.scope->offCommands == before && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (s.scope->offCommands > before) {
                const int k = int(before % 1024);
                total.push_back(double(s.scope->offLatencyNs[k]) / 1e6);
                if (s.scope->offSeenNs[k] >= 0) seen.push_back(double(s.scope->offSeenNs[k]) / 1e6);
                if (s.scope->offProgramNs[k] >= 0) {
                    program.push_back(double(s.scope->offProgramNs[k]) / 1e6);
                    stationPart.push_back(double(s.scope->offLatencyNs[k] - s.scope->offProgramNs[k]) / 1e6);
                }
            }
        }
        machine.finish(state);
        if (std::getenv("ORVEX_TRIP_TRACE"))
            for (double v : total) std::fprintf(stderr, "%.3f ", v);
        if (total.empty()) {
            state.SkipWithError("no trip");
            return;
        }
        auto at = [](std::vector<double> v, int percent) {
            if (v.empty()) return -1.0;
            std::sort(v.begin(), v.end());
            return v[std::min(v.size() - 1, v.size() * std::size_t(percent) / 100)];
        };
        state.counters["trips"] = double(total.size());
        state.counters["total_median_ms"] = at(total, 50);
        state.counters["total_p99_ms"] = at(total, 99);
        state.counters["program_median_ms"] = at(program, 50);
        state.counters["program_p99_ms"] = at(program, 99);
        state.counters["program_over_1ms"] = double(std::count_if(program.begin(), program.end(), [](double v) { return v > 1.0; }));
        state.counters["poll_median_ms"] = at(seen, 50);
        state.counters["poll_p99_ms"] = at(seen, 99);
        state.counters["station_median_ms"] = at(stationPart, 50);
        state.counters["station_p99_ms"] = at(stationPart, 99);
    }
}

}  // namespace

BENCHMARK(BM_ProgramAt200Hz)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramTripLatency)->Arg(3438)->Arg(50000)->Iterations(1)->Unit(benchmark::kSecond);
