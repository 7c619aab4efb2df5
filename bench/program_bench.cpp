// The whole program against the virtual station at 200 pulses a second with
// 50,000-sample records: every pulse must become one record, with the program under
// one core. Also the trip latency: from a block being ready in the scope to "X;"
// on the instrument's line.
//   build/orvex-bench --benchmark_filter=Program   (ORVEX_PROGRAM_SECONDS, default 30)
#include "StationHelpers.h"

#include <benchmark/benchmark.h>

#include <algorithm>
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
        const std::uint64_t p0 = s.scope->pulses, r0 = s.scope->readSeq, m0 = s.scope->missed;
        const double c0 = cpuSeconds(s.program);
        const auto t0 = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        const double cpu = cpuSeconds(s.program) - c0;
        const std::uint64_t pulses = s.scope->pulses - p0, records = s.scope->readSeq - r0, lost = s.scope->missed - m0;
        state.SetIterationTime(elapsed);
        state.counters["pulses"] = double(pulses);
        state.counters["records"] = double(records);
        state.counters["lost"] = double(lost);
        state.counters["program_cores"] = cpu / elapsed;
    }
}

// Each record trips at once (voltage limit 1 %): the station notes, for every "X" it
// receives, the time since the newest block's trigger. ORVEX_TRIP_TRACE=1 prints every
// latency and keeps the run's folder (transcript) under /tmp.
void BM_ProgramTripLatency(benchmark::State& state)
{
    for (auto _ : state) {
        Setup s(50, state.range(0) == 50000 ? "Spannungslimit=1\r\n[ADCSetup]\r\nSamplefreqDC=5000000\r\n"
                                            : "Spannungslimit=1\r\n");
        for (const char* l : {"A+", "A+", "A+", "A+", "A+", "A+", "B+", "B+", "C+1", "D+30"}) s.panel(l);
        std::vector<double> ms;
        for (int trip = 0; trip < 30; ++trip) {
            const std::uint64_t before = s.scope->offCommands;
            s.panel("S");  // on; the first record trips
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            while (s.scope->offCommands == before && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (s.scope->offCommands > before) ms.push_back(double(s.scope->offLatencyNs[before % 1024]) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        if (std::getenv("ORVEX_TRIP_TRACE"))
            for (double v : ms) std::fprintf(stderr, "%.3f ", v);
        std::sort(ms.begin(), ms.end());
        if (ms.empty()) {
            state.SkipWithError("no trip");
            return;
        }
        state.counters["trips"] = double(ms.size());
        state.counters["median_ms"] = ms[ms.size() / 2];
        state.counters["p99_ms"] = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
    }
}

}  // namespace

BENCHMARK(BM_ProgramAt200Hz)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_ProgramTripLatency)->Arg(3438)->Arg(50000)->Iterations(1)->Unit(benchmark::kSecond);
