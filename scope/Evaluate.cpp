#include "Evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__) && !defined(__SANITIZE_THREAD__)
#include <immintrin.h>
#define ORVEX_HAVE_AVX512_PATH 1
#endif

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
#define ORVEX_CLONES [[gnu::target_clones("avx512f", "avx2", "default")]]
#endif

// One pass without branches over the block: scaling, time axis, step lengths and the
// extremes, so that the compiler vectorises it (square roots too, without errno);
// built for AVX2 and AVX-512 as well where the processor has them.
struct Extremes {
    double smax, umax, umin, imax, imin;
    int iU = -1, iI = -1;  // first indices of the maxima, where the pass found them
};

// Sample i: scaled values and the step from sample i-1 (scaled again, so that no
// pass depends on another), folded into the extremes.
inline void scalarStep(int i, const float* rawU, const float* rawI, double oU, double oI, double fU, double fI,
                       double* U, double* I, double* S, Extremes& e)
{
    const double u = (oU + double(rawU[i])) * fU, c = (oI + double(rawI[i])) * fI;
    const double du = u - (oU + double(rawU[i - 1])) * fU, di = c - (oI + double(rawI[i - 1])) * fI;
    const double step = std::sqrt(du * du + di * di);
    U[i] = u;
    I[i] = c;
    S[i] = step;
    e.smax = step > e.smax ? step : e.smax;
    e.umax = u > e.umax ? u : e.umax;
    e.umin = u < e.umin ? u : e.umin;
    e.imax = c > e.imax ? c : e.imax;
    e.imin = c < e.imin ? c : e.imin;
}

ORVEX_CLONES void timeAxis(double dt, int from, int N, double* T)
{
    for (int i = from; i < N; ++i) T[i] = i * dt;
}

ORVEX_CLONES Extremes scaleStepAndExtremes(const float* rawU, const float* rawI, int N, double oU, double oI,
                                           double fU, double fI, double* U, double* I, double* S)
{
    const double u0 = (oU + double(rawU[0])) * fU, i0 = (oI + double(rawI[0])) * fI;
    U[0] = u0;
    I[0] = i0;
    S[0] = 0;
    Extremes e{0, u0, u0, i0, i0};
    for (int i = 1; i < N; ++i) scalarStep(i, rawU, rawI, oU, oI, fU, fI, U, I, S, e);
    return e;
}

#ifdef ORVEX_HAVE_AVX512_PATH
// The same pass eight samples at a time. The square root is the reciprocal square
// root estimate refined by two Newton steps (about 1 ulp): the divider-bound exact
// square root would dominate the whole evaluation.
[[gnu::target("avx512f")]] Extremes scaleStepAndExtremes512(const float* rawU, const float* rawI, int N, double oU,
                                                           double oI, double fU, double fI, double* U, double* I,
                                                           double* S)
{
    const double u0 = (oU + double(rawU[0])) * fU, i0 = (oI + double(rawI[0])) * fI;
    U[0] = u0;
    I[0] = i0;
    S[0] = 0;
    const __m512d vou = _mm512_set1_pd(oU), voi = _mm512_set1_pd(oI), vfu = _mm512_set1_pd(fU), vfi = _mm512_set1_pd(fI);
    const __m512d half = _mm512_set1_pd(0.5), threeHalves = _mm512_set1_pd(1.5), zero = _mm512_setzero_pd();
    __m512d smax = zero, umax = _mm512_set1_pd(u0), umin = umax, imax = _mm512_set1_pd(i0), imin = imax;
    // Per lane the index of its first maximum: strictly greater replaces.
    __m512i uidx = _mm512_setzero_si512(), iidx = _mm512_setzero_si512();
    __m512i idx = _mm512_add_epi64(_mm512_set1_epi64(1), _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0));
    const __m512i eight = _mm512_set1_epi64(8);
    int i = 1;
    for (; i + 8 <= N; i += 8, idx = _mm512_add_epi64(idx, eight)) {
        const __m512d u = _mm512_mul_pd(_mm512_add_pd(vou, _mm512_cvtps_pd(_mm256_loadu_ps(rawU + i))), vfu);
        const __m512d c = _mm512_mul_pd(_mm512_add_pd(voi, _mm512_cvtps_pd(_mm256_loadu_ps(rawI + i))), vfi);
        const __m512d up = _mm512_mul_pd(_mm512_add_pd(vou, _mm512_cvtps_pd(_mm256_loadu_ps(rawU + i - 1))), vfu);
        const __m512d cp = _mm512_mul_pd(_mm512_add_pd(voi, _mm512_cvtps_pd(_mm256_loadu_ps(rawI + i - 1))), vfi);
        const __m512d du = _mm512_sub_pd(u, up), di = _mm512_sub_pd(c, cp);
        const __m512d d2 = _mm512_fmadd_pd(du, du, _mm512_mul_pd(di, di));
        __m512d r = _mm512_rsqrt14_pd(d2);
        const __m512d hd = _mm512_mul_pd(half, d2);
        r = _mm512_mul_pd(r, _mm512_fnmadd_pd(hd, _mm512_mul_pd(r, r), threeHalves));
        r = _mm512_mul_pd(r, _mm512_fnmadd_pd(hd, _mm512_mul_pd(r, r), threeHalves));
        const __mmask8 nonzero = _mm512_cmp_pd_mask(d2, zero, _CMP_GT_OQ);
        const __m512d step = _mm512_maskz_mul_pd(nonzero, d2, r);
        _mm512_storeu_pd(U + i, u);
        _mm512_storeu_pd(I + i, c);
        _mm512_storeu_pd(S + i, step);
        smax = _mm512_max_pd(smax, step);
        const __mmask8 ug = _mm512_cmp_pd_mask(u, umax, _CMP_GT_OQ);
        umax = _mm512_mask_mov_pd(umax, ug, u);
        uidx = _mm512_mask_mov_epi64(uidx, ug, idx);
        umin = _mm512_min_pd(umin, u);
        const __mmask8 ig = _mm512_cmp_pd_mask(c, imax, _CMP_GT_OQ);
        imax = _mm512_mask_mov_pd(imax, ig, c);
        iidx = _mm512_mask_mov_epi64(iidx, ig, idx);
        imin = _mm512_min_pd(imin, c);
    }
    Extremes e{_mm512_reduce_max_pd(smax), _mm512_reduce_max_pd(umax), _mm512_reduce_min_pd(umin),
               _mm512_reduce_max_pd(imax), _mm512_reduce_min_pd(imin)};
    // Among the lanes holding the maximum, the smallest index is the first sample.
    const __m512i big = _mm512_set1_epi64(INT64_MAX);
    e.iU = int(_mm512_reduce_min_epi64(_mm512_mask_mov_epi64(big, _mm512_cmp_pd_mask(umax, _mm512_set1_pd(e.umax), _CMP_EQ_OQ), uidx)));
    e.iI = int(_mm512_reduce_min_epi64(_mm512_mask_mov_epi64(big, _mm512_cmp_pd_mask(imax, _mm512_set1_pd(e.imax), _CMP_EQ_OQ), iidx)));
    for (; i < N; ++i) {
        const double u0max = e.umax, i0max = e.imax;
        scalarStep(i, rawU, rawI, oU, oI, fU, fI, U, I, S, e);
        if (e.umax > u0max) e.iU = i;
        if (e.imax > i0max) e.iI = i;
    }
    return e;
}
#endif

// The first index holding the value: blocks are tested as a whole first.
ORVEX_CLONES int firstIndexOf(const double* v, int N, double value)
{
    constexpr int kBlock = 64;
    int b = 0;
    for (; b + kBlock <= N; b += kBlock) {
        bool hit = false;
        for (int k = 0; k < kBlock; ++k) hit |= v[b + k] == value;
        if (hit) break;
    }
    for (int k = b; k < N; ++k)
        if (v[k] == value) return k;
    return N;
}

}  // namespace

void EvaluateRecord(const TEvalInputs& in, TSample& R)
{
    SetRecordHeader(in, R);
    const int N = in.N;
    const double dt = 1000.0 / R.Samplefreq;
    if (R.TFrequency != R.Samplefreq) R.TValid = 0;
    if (R.TValid < N) {
        timeAxis(dt, R.TValid, N, R.T.data());
        R.TFrequency = R.Samplefreq;
        R.TValid = N;
    }
#ifdef ORVEX_HAVE_AVX512_PATH
    static const bool avx512 = __builtin_cpu_supports("avx512f");
    const Extremes e = avx512 ? scaleStepAndExtremes512(in.rawU, in.rawI, N, double(in.OffsetCh2), double(in.OffsetCh1),
                                                        in.fU, in.fI, R.U.data(), R.I.data(), R.Schritt.data())
                              : scaleStepAndExtremes(in.rawU, in.rawI, N, double(in.OffsetCh2), double(in.OffsetCh1),
                                                     in.fU, in.fI, R.U.data(), R.I.data(), R.Schritt.data());
#else
    const Extremes e = scaleStepAndExtremes(in.rawU, in.rawI, N, double(in.OffsetCh2), double(in.OffsetCh1), in.fU,
                                            in.fI, R.U.data(), R.I.data(), R.Schritt.data());
#endif
    R.MaxSchritt = e.smax;
    R.UMax = e.umax;
    R.UMin = e.umin;
    R.IMax = e.imax;
    R.IMin = e.imin;
    // The largest value counts at the first sample that reaches it.
    const int iU = e.iU >= 0 ? e.iU : firstIndexOf(R.U.data(), N, e.umax);
    const int iI = e.iI >= 0 ? e.iI : firstIndexOf(R.I.data(), N, e.imax);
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
