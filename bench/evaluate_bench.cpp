// Evaluation of one record: the vectorised passes against the plain single loop of
// the same arithmetic, on a curve like the varistor's.
//   build/orvex-bench --benchmark_filter=Evaluate
#include "EvaluateReference.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

// Both functions get the same input: seed 1, u = 7·sin and i = 7.5·sin^30 over n samples, plus
// noise.
struct Block {
    std::vector<float> u, i;
    orvex::TEvalInputs in;
    explicit Block(int n) : u(n), i(n)
    {
        std::mt19937 rng(1);
        std::normal_distribution<float> noise(0.f, 0.004f);
        for (int k = 0; k < n; ++k) {
            const float s = std::sin(float(M_PI) * k / float(n));
            u[k] = 7.0f * s + noise(rng);
            i[k] = 7.5f * std::pow(s, 30.f) + noise(rng);
        }
        // in points into u and i, so the Block must stay alive and unresized while in is used.
        in.rawU = u.data();
        in.rawI = i.data();
        in.N = n;
        in.Samplefreq = 312500;
        in.fU = 1.0 / 7.5;
        in.fI = 1.0 / 7.5;
        in.MAxMethode = 2;
        in.BereichU = 1;
        in.BereichI = 1;
    }
};

// Both variants share one setup and reuse one record; ClobberMemory makes the writes to record
// count in every iteration, and the items reported are samples.
template <bool (*F)(const orvex::TEvalInputs&, orvex::TSample&)>
void run(benchmark::State& state)
{
    Block block(int(state.range(0)));
    orvex::TSample record;
    for (auto _ : state) {
        F(block.in, record);
        benchmark::DoNotOptimize(record.KIndex);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Evaluate(benchmark::State& s) { run<orvex::EvaluateRecord>(s); }
void BM_EvaluateReference(benchmark::State& s) { run<orvex::EvaluateRecordReference>(s); }

}  // namespace

// Each variant is timed at 3438, 10,000 and 50,000 samples.
BENCHMARK(BM_Evaluate)->Arg(3438)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EvaluateReference)->Arg(3438)->Arg(10000)->Arg(50000)->Unit(benchmark::kMicrosecond);
