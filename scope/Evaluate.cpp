#include "Evaluate.h"

#include <algorithm>
#include <cmath>

namespace orvex {

int ChooseK(int method, int iU, int iI, int iR, double timeOfIMax)
{
    switch (method) {
    case 0: return timeOfIMax > 4.0 && timeOfIMax < 8.0 ? iR : iU;
    case 1: return iR;
    case 3: return iI;
    default: return iU;
    }
}

namespace {

// Resolvers of function clones run before ThreadSanitizer is ready: one version there.
#if defined(__SANITIZE_THREAD__)
#define ORVEX_CLONES
#else
#define ORVEX_CLONES [[gnu::target_clones("avx2", "default")]]
#endif

// Separate passes without branches, so that the compiler vectorises each of them;
// built for AVX2 as well where the processor has it.
ORVEX_CLONES void scaleAndStep(const float* rawU, const float* rawI, int N,
                                                           double oU, double oI, double fU, double fI, double dt,
                                                           double* U, double* I, double* T, double* S)
{
    for (int i = 0; i < N; ++i) {
        U[i] = (oU + double(rawU[i])) * fU;
        I[i] = (oI + double(rawI[i])) * fI;
        T[i] = i * dt;
    }
    S[0] = 0;
    for (int i = 1; i < N; ++i) {
        const double du = U[i] - U[i - 1], di = I[i] - I[i - 1];
        S[i] = std::sqrt(du * du + di * di);
    }
}

struct Extremes {
    double smax, umax, umin, imax, imin;
};

ORVEX_CLONES Extremes extremes(const double* U, const double* I, const double* S, int N)
{
    Extremes e{0, U[0], U[0], I[0], I[0]};
    for (int i = 1; i < N; ++i) {
        e.smax = S[i] > e.smax ? S[i] : e.smax;
        e.umax = U[i] > e.umax ? U[i] : e.umax;
        e.umin = U[i] < e.umin ? U[i] : e.umin;
        e.imax = I[i] > e.imax ? I[i] : e.imax;
        e.imin = I[i] < e.imin ? I[i] : e.imin;
    }
    return e;
}

int firstIndexOf(const double* v, int N, double value)
{
    return int(std::find(v, v + N, value) - v);
}

}  // namespace

void EvaluateRecord(const TEvalInputs& in, TSample& R)
{
    R.Samplefreq = in.Samplefreq;
    const int N = R.Samplesize = in.N;
    R.EinheitI = in.EinheitI;
    R.EinheitU = in.EinheitU;
    R.BereichI = in.BereichI;
    R.BereichU = in.BereichU;
    const double dt = 1000.0 / R.Samplefreq;
    R.DauerMs = N * dt;
    scaleAndStep(in.rawU, in.rawI, N, double(in.OffsetCh2), double(in.OffsetCh1), in.fU, in.fI, dt, R.U.data(),
                 R.I.data(), R.T.data(), R.Schritt.data());
    const Extremes e = extremes(R.U.data(), R.I.data(), R.Schritt.data(), N);
    R.MaxSchritt = e.smax;
    R.UMax = e.umax;
    R.UMin = e.umin;
    R.IMax = e.imax;
    R.IMin = e.imin;
    // The largest value counts at the first sample that reaches it.
    const int iU = firstIndexOf(R.U.data(), N, e.umax);
    const int iI = firstIndexOf(R.I.data(), N, e.imax);
    int iR = 0;
    if (in.MAxMethode < 2) {
        long long best = 0;
        for (int i = 1; i < N; ++i) {
            const long long r = RadiusSquare(R.U[i], R.I[i], in.BereichU, in.BereichI);
            if (r > best) best = r, iR = i;
        }
    }
    R.KIndex = ChooseK(in.MAxMethode, iU, iI, iR, R.T[iI]);
}

}  // namespace orvex
