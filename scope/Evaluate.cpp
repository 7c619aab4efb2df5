/*
 * Turns one block of raw two-channel float samples into a TSample record. The block is rejected
 * before anything is written unless every value and both scale factors are finite. Otherwise the
 * header is set, and the time axis is refilled only where its cached range falls short. One pass,
 * picked once by processor features, scales both channels, writes the step lengths and collects
 * the extremes with the first index of each maximum. An optional radius scan and ChooseK then set
 * KIndex. The avx512f, avx2 and plain passes repeat the reference's arithmetic, so all three give
 * the same record.
 */
#include "Evaluate.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
// Defined only on x86-64: it switches on the two vector passes and the processor tests. Elsewhere
// the plain pass runs and EvaluationPath reports "baseline".
#define ORVEX_HAVE_VECTOR_PATHS 1
#endif

namespace orvex {

// iR only counts for methods 0 and 1, the only ones for which EvaluateRecord scans for it. Method
// 0 with the current maximum at exactly 4.0 or 8.0 ms gives iU, because both bounds are strict; at
// 5.0 ms it gives iR.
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

// A float is a number unless its exponent bits are all set. Tested on the bits, as
// integers: no compiler setting may assume the samples finite.
ORVEX_CLONES bool allFinite(const float* v, int N)
{
    // Exponent bits all set means infinity or NaN. 1.0f is 0x3F800000, and masked it stays
    // 0x3F800000, so it passes. No early return: every sample is read and the flags are OR-ed
    // together. N <= 0 reads nothing and yields true.
    std::uint32_t bad = 0;
    for (int i = 0; i < N; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, v + i, sizeof bits);
        bad |= std::uint32_t((bits & 0x7F800000u) == 0x7F800000u);
    }
    return bad == 0;
}

// smax starts at 0, since step lengths are never negative. The other four start at sample 0's
// values, and iU and iI start at index 0.
struct Extremes {
    double smax, umax, umin, imax, imin;
    int iU = 0, iI = 0;  // first indices of the maxima
};

// Sample i: scaled values and the step from sample i-1 (scaled again, so that no
// pass depends on another), folded into the extremes. The plain path, and the tail
// of the vector paths; the arithmetic is the reference's, operation for operation.
inline void scalarStep(int i, const float* rawU, const float* rawI, double oU, double oI, double fU, double fI,
                       double* U, double* I, double* S, Extremes& e)
{
    // Sample i-1 is scaled again from raw input instead of being read from U[i-1]. The expression
    // is identical to the one that produced U[i-1], so du and di have the same bits as the
    // reference's. It also lets each vector lane work without waiting on a neighbour.
    const double u = (oU + double(rawU[i])) * fU, c = (oI + double(rawI[i])) * fI;
    const double du = u - (oU + double(rawU[i - 1])) * fU, di = c - (oI + double(rawI[i - 1])) * fI;
    const double step = std::sqrt(du * du + di * di);
    U[i] = u;
    I[i] = c;
    S[i] = step;
    // Strict comparisons keep the first index on ties: U = 3, 5, 5 leaves iU at 1.
    if (step > e.smax) e.smax = step;
    if (u > e.umax) e.umax = u, e.iU = i;
    if (u < e.umin) e.umin = u;
    if (c > e.imax) e.imax = c, e.iI = i;
    if (c < e.imin) e.imin = c;
}

// Writes sample 0 and seeds the extremes from it. S[0] is 0 because there is no earlier sample to
// step from.
Extremes firstSample(const float* rawU, const float* rawI, double oU, double oI, double fU, double fI, double* U,
                     double* I, double* S)
{
    const double u0 = (oU + double(rawU[0])) * fU, i0 = (oI + double(rawI[0])) * fI;
    U[0] = u0;
    I[0] = i0;
    S[0] = 0;
    return Extremes{0, u0, u0, i0, i0};
}

Extremes scaleStepAndExtremes(const float* rawU, const float* rawI, int N, double oU, double oI, double fU, double fI,
                              double* U, double* I, double* S)
{
    Extremes e = firstSample(rawU, rawI, oU, oI, fU, fI, U, I, S);
    for (int i = 1; i < N; ++i) scalarStep(i, rawU, rawI, oU, oI, fU, fI, U, I, S, e);
    return e;
}

// Fills T[from] to T[N-1] only, so entries below `from` that are still valid are not rewritten.
ORVEX_CLONES void timeAxis(double dt, int from, int N, double* T)
{
    // The first sample is at 0 whatever the step (0 x inf would be no number).
    if (from == 0 && N > 0) T[from++] = 0;
    // Each value is i x dt, not a running sum. A refill starting at `from` therefore gives the
    // same bits as a full fill or the reference: with dt = 0.001 ms, T[3] is 3 x 0.001 either way.
    for (int i = from; i < N; ++i) T[i] = i * dt;
}

#ifdef ORVEX_HAVE_VECTOR_PATHS
// Among lanes holding the maximum m, the smallest index is the first sample reaching it.
template <int L>
int firstLane(const double (&v)[L], const long long (&idx)[L], double m)
{
    // Lanes are seeded with sample 0's value and index 0. If sample 0 stays the maximum, every
    // lane holds m with index 0 and the result is 0. Lanes holding m at indices 6 and 4 give 4.
    long long best = INT64_MAX;
    for (int k = 0; k < L; ++k)
        if (v[k] == m && idx[k] < best) best = idx[k];
    return int(best);
}

// The lanes' extremes stored by a vector pass, folded into `e`.
template <int L>
struct Lanes {
    // One array per extreme, a value per lane; ui and ii hold the index at which each lane last
    // raised its maximum.
    double s[L], u[L], un[L], i[L], in[L];
    long long ui[L], ii[L];
    void foldInto(Extremes& e) const
    {
        for (int k = 0; k < L; ++k) {
            e.smax = std::max(e.smax, s[k]);
            e.umax = std::max(e.umax, u[k]);
            e.umin = std::min(e.umin, un[k]);
            e.imax = std::max(e.imax, i[k]);
            e.imin = std::min(e.imin, in[k]);
        }
        // The values are folded first, so the index search compares against the overall maxima and
        // picks the earliest sample across all lanes.
        e.iU = firstLane(u, ui, e.umax);
        e.iI = firstLane(i, ii, e.imax);
    }
};

// The same pass four samples at a time: the exact square root, lane by lane the
// first index of each maximum (strictly greater replaces).
[[gnu::target("avx2")]] Extremes scaleStepAndExtremes256(const float* rawU, const float* rawI, int N, double oU,
                                                         double oI, double fU, double fI, double* U, double* I,
                                                         double* S)
{
    Extremes e = firstSample(rawU, rawI, oU, oI, fU, fI, U, I, S);
    const __m256d vou = _mm256_set1_pd(oU), voi = _mm256_set1_pd(oI), vfu = _mm256_set1_pd(fU), vfi = _mm256_set1_pd(fI);
    // smax lanes start at 0. The other lanes start at sample 0's values with index 0, so a lane
    // that never exceeds sample 0 reports index 0.
    __m256d smax = _mm256_setzero_pd(), umax = _mm256_set1_pd(e.umax), umin = umax, imax = _mm256_set1_pd(e.imax),
            imin = imax;
    __m256i uidx = _mm256_setzero_si256(), iidx = _mm256_setzero_si256();
    // _mm256_set_epi64x lists lanes from high to low, so lane 0 holds 1 and the lanes hold indices
    // i to i+3.
    __m256i idx = _mm256_set_epi64x(4, 3, 2, 1);
    const __m256i four = _mm256_set1_epi64x(4);
    int i = 1;
    // Full groups of four only. For N = 10 the groups start at 1 and 5 and cover samples 1 to 8;
    // sample 9 is left for the plain tail.
    for (; i + 4 <= N; i += 4, idx = _mm256_add_epi64(idx, four)) {
        const __m256d u = _mm256_mul_pd(_mm256_add_pd(vou, _mm256_cvtps_pd(_mm_loadu_ps(rawU + i))), vfu);
        const __m256d c = _mm256_mul_pd(_mm256_add_pd(voi, _mm256_cvtps_pd(_mm_loadu_ps(rawI + i))), vfi);
        const __m256d up = _mm256_mul_pd(_mm256_add_pd(vou, _mm256_cvtps_pd(_mm_loadu_ps(rawU + i - 1))), vfu);
        const __m256d cp = _mm256_mul_pd(_mm256_add_pd(voi, _mm256_cvtps_pd(_mm_loadu_ps(rawI + i - 1))), vfi);
        const __m256d du = _mm256_sub_pd(u, up), di = _mm256_sub_pd(c, cp);
        // Separate multiply and add, each rounded, then the correctly rounded square root, the
        // same as std::sqrt in the reference.
        const __m256d step = _mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(du, du), _mm256_mul_pd(di, di)));
        _mm256_storeu_pd(U + i, u);
        _mm256_storeu_pd(I + i, c);
        _mm256_storeu_pd(S + i, step);
        smax = _mm256_max_pd(step, smax);
        // _CMP_GT_OQ is strictly greater, so within a lane an equal later value keeps the earlier
        // index.
        const __m256d ug = _mm256_cmp_pd(u, umax, _CMP_GT_OQ);
        umax = _mm256_blendv_pd(umax, u, ug);
        // Each compare lane is either all ones or all zeros across its 64 bits, so the byte-wise
        // blend moves whole 64-bit indices.
        uidx = _mm256_blendv_epi8(uidx, idx, _mm256_castpd_si256(ug));
        umin = _mm256_min_pd(u, umin);
        const __m256d ig = _mm256_cmp_pd(c, imax, _CMP_GT_OQ);
        imax = _mm256_blendv_pd(imax, c, ig);
        iidx = _mm256_blendv_epi8(iidx, idx, _mm256_castpd_si256(ig));
        imin = _mm256_min_pd(c, imin);
    }
    Lanes<4> lanes;
    _mm256_storeu_pd(lanes.s, smax);
    _mm256_storeu_pd(lanes.u, umax);
    _mm256_storeu_pd(lanes.un, umin);
    _mm256_storeu_pd(lanes.i, imax);
    _mm256_storeu_pd(lanes.in, imin);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes.ui), uidx);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes.ii), iidx);
    lanes.foldInto(e);
    // The tail runs after the fold, so its strict comparisons test against the combined extremes.
    // Tail indices are larger, so an equal value there never replaces a first index.
    for (; i < N; ++i) scalarStep(i, rawU, rawI, oU, oI, fU, fI, U, I, S, e);
    return e;
}

// Eight samples at a time, with the exact square root as the other paths: a record
// gives the same bits on every processor, and no estimate overflows at extreme scales.
[[gnu::target("avx512f")]] Extremes scaleStepAndExtremes512(const float* rawU, const float* rawI, int N, double oU,
                                                           double oI, double fU, double fI, double* U, double* I,
                                                           double* S)
{
    Extremes e = firstSample(rawU, rawI, oU, oI, fU, fI, U, I, S);
    const __m512d vou = _mm512_set1_pd(oU), voi = _mm512_set1_pd(oI), vfu = _mm512_set1_pd(fU), vfi = _mm512_set1_pd(fI);
    __m512d smax = _mm512_setzero_pd(), umax = _mm512_set1_pd(e.umax), umin = umax, imax = _mm512_set1_pd(e.imax),
            imin = imax;
    __m512i uidx = _mm512_setzero_si512(), iidx = _mm512_setzero_si512();
    // Lanes hold 1 to 8: _mm512_set_epi64 lists lanes from high to low, plus 1.
    __m512i idx = _mm512_add_epi64(_mm512_set1_epi64(1), _mm512_set_epi64(7, 6, 5, 4, 3, 2, 1, 0));
    const __m512i eight = _mm512_set1_epi64(8);
    int i = 1;
    // For N = 20 the groups start at 1 and 9 and cover samples 1 to 16; samples 17 to 19 go
    // through the tail.
    for (; i + 8 <= N; i += 8, idx = _mm512_add_epi64(idx, eight)) {
        const __m512d u = _mm512_mul_pd(_mm512_add_pd(vou, _mm512_cvtps_pd(_mm256_loadu_ps(rawU + i))), vfu);
        const __m512d c = _mm512_mul_pd(_mm512_add_pd(voi, _mm512_cvtps_pd(_mm256_loadu_ps(rawI + i))), vfi);
        const __m512d up = _mm512_mul_pd(_mm512_add_pd(vou, _mm512_cvtps_pd(_mm256_loadu_ps(rawU + i - 1))), vfu);
        const __m512d cp = _mm512_mul_pd(_mm512_add_pd(voi, _mm512_cvtps_pd(_mm256_loadu_ps(rawI + i - 1))), vfi);
        const __m512d du = _mm512_sub_pd(u, up), di = _mm512_sub_pd(c, cp);
        // Two roundings, as the reference: a fused multiply-add would differ from it.
        const __m512d d2 = _mm512_add_pd(_mm512_mul_pd(du, du), _mm512_mul_pd(di, di));
        const __m512d step = _mm512_sqrt_pd(d2);
        _mm512_storeu_pd(U + i, u);
        _mm512_storeu_pd(I + i, c);
        _mm512_storeu_pd(S + i, step);
        smax = _mm512_max_pd(step, smax);
        // A strict compare into a mask, then masked moves, so a lane keeps its first index on
        // ties, as in the avx2 pass.
        const __mmask8 ug = _mm512_cmp_pd_mask(u, umax, _CMP_GT_OQ);
        umax = _mm512_mask_mov_pd(umax, ug, u);
        uidx = _mm512_mask_mov_epi64(uidx, ug, idx);
        umin = _mm512_min_pd(u, umin);
        const __mmask8 ig = _mm512_cmp_pd_mask(c, imax, _CMP_GT_OQ);
        imax = _mm512_mask_mov_pd(imax, ig, c);
        iidx = _mm512_mask_mov_epi64(iidx, ig, idx);
        imin = _mm512_min_pd(c, imin);
    }
    Lanes<8> lanes;
    _mm512_storeu_pd(lanes.s, smax);
    _mm512_storeu_pd(lanes.u, umax);
    _mm512_storeu_pd(lanes.un, umin);
    _mm512_storeu_pd(lanes.i, imax);
    _mm512_storeu_pd(lanes.in, imin);
    _mm512_storeu_si512(lanes.ui, uidx);
    _mm512_storeu_si512(lanes.ii, iidx);
    lanes.foldInto(e);
    for (; i < N; ++i) scalarStep(i, rawU, rawI, oU, oI, fU, fI, U, I, S, e);
    return e;
}
#endif

using Pass = Extremes (*)(const float*, const float*, int, double, double, double, double, double*, double*, double*);

// The widest supported path wins, tested in the same order as EvaluationPath so that the reported
// name matches the pass used.
Pass choosePass()
{
#ifdef ORVEX_HAVE_VECTOR_PATHS
    if (__builtin_cpu_supports("avx512f")) return scaleStepAndExtremes512;
    if (__builtin_cpu_supports("avx2")) return scaleStepAndExtremes256;
#endif
    return scaleStepAndExtremes;
}

}  // namespace

// A negative N is clamped to 0, so no sample is read. The factors are tested as well, because a
// non-finite factor turns every scaled value into a non-finite one.
bool SamplesUsable(const TEvalInputs& in)
{
    const int N = std::max(in.N, 0);
    return std::isfinite(in.fU) && std::isfinite(in.fI) && allFinite(in.rawU, N) && allFinite(in.rawI, N);
}

bool EvaluateRecord(const TEvalInputs& in, TSample& R)
{
    // Returns before any write, which is what leaves the record untouched for an unusable block.
    if (!SamplesUsable(in)) return false;
    SetRecordHeader(in, R);
    const int N = in.N;
    // The time step in milliseconds: 1000 Hz gives 1 ms.
    const double dt = 1000.0 / R.Samplefreq;
    // A new frequency makes the whole cached axis stale, so it is refilled from 0. At the same
    // frequency with TValid 500, N = 800 fills 500 to 799, and N = 300 writes nothing.
    if (R.TFrequency != R.Samplefreq) R.TValid = 0;
    if (R.TValid < N) {
        timeAxis(dt, R.TValid, N, R.T.data());
        R.TFrequency = R.Samplefreq;
        R.TValid = N;
    }
    // A function-local static, so processor detection runs once, on the first call, and its
    // initialisation is thread-safe.
    static const Pass pass = choosePass();
    // OffsetCh2 goes with the voltage channel and OffsetCh1 with the current channel, as in the
    // reference.
    const Extremes e = pass(in.rawU, in.rawI, N, double(in.OffsetCh2), double(in.OffsetCh1), in.fU, in.fI, R.U.data(),
                            R.I.data(), R.Schritt.data());
    R.MaxSchritt = e.smax;
    R.UMax = e.umax;
    R.UMin = e.umin;
    R.IMax = e.imax;
    R.IMin = e.imin;
    int iR = 0;
    // Methods below 2 need the radius candidate. The scan starts at sample 1 with best 0 and
    // replaces only on strictly greater, so iR stays 0 if no later sample lies farther out, and
    // ties keep the first. With BereichU 10 and u 2.5, qu is 250; with BereichI 0, qi is 0, so r
    // is 62500.
    if (in.MAxMethode < 2) {
        long long best = 0;
        for (int i = 1; i < N; ++i) {
            const long long r = RadiusSquare(R.U[i], R.I[i], in.BereichU, in.BereichI);
            if (r > best) best = r, iR = i;
        }
    }
    // e.iI is below N, and T was made valid up to N above, so the time lookup reads a written
    // entry.
    R.KIndex = ChooseK(in.MAxMethode, e.iU, e.iI, iR, R.T[e.iI]);
    return true;
}

// Applies the same tests in the same order as choosePass, so it names the pass EvaluateRecord
// uses.
const char* EvaluationPath()
{
#ifdef ORVEX_HAVE_VECTOR_PATHS
    if (__builtin_cpu_supports("avx512f")) return "avx512f";
    if (__builtin_cpu_supports("avx2")) return "avx2";
#endif
    return "baseline";
}

}  // namespace orvex
