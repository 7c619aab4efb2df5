/*
 * Rejects a block with any non-finite factor or sample before writing anything. Otherwise it fills
 * the header and computes each sample's scaled values, time, step, radius and extremes in a single
 * loop, then chooses K. Strict comparisons keep the first index of each maximum.
 */
#pragma once
// The evaluation in its plainest form, one loop over the samples. The fast version
// must give the same record; tests and the benchmark compare the two.
#include "Evaluate.h"

#include <cmath>

namespace orvex {

inline bool EvaluateRecordReference(const TEvalInputs& in, TSample& R)
{
    if (!std::isfinite(in.fU) || !std::isfinite(in.fI)) return false;
    // Samples are tested in order and the loop stops at the first bad one; no record field has
    // been written yet.
    for (int i = 0; i < in.N; ++i)
        if (!std::isfinite(in.rawU[i]) || !std::isfinite(in.rawI[i])) return false;
    SetRecordHeader(in, R);
    const int N = in.N;
    R.I[0] = (double(in.OffsetCh1) + double(in.rawI[0])) * in.fI;
    R.U[0] = (double(in.OffsetCh2) + double(in.rawU[0])) * in.fU;
    R.T[0] = 0;
    R.IMax = R.IMin = R.I[0];
    R.UMax = R.UMin = R.U[0];
    R.MaxSchritt = 0;
    R.KIndex = 0;
    R.Schritt[0] = 0;
    int iU = 0, iI = 0, iR = 0;
    long long bestR = 0;
    const double dt = 1000.0 / R.Samplefreq;
    for (int i = 1; i < N; ++i) {
        R.I[i] = (double(in.OffsetCh1) + double(in.rawI[i])) * in.fI;
        R.U[i] = (double(in.OffsetCh2) + double(in.rawU[i])) * in.fU;
        // Writes the whole time axis on every call; TFrequency and TValid are not consulted.
        R.T[i] = i * dt;
        // Reads the previous values already stored in R.U and R.I.
        const double du = R.U[i] - R.U[i - 1], di = R.I[i] - R.I[i - 1];
        R.Schritt[i] = std::sqrt(du * du + di * di);
        if (R.Schritt[i] > R.MaxSchritt) R.MaxSchritt = R.Schritt[i];
        if (in.MAxMethode < 2) {
            const long long r = RadiusSquare(R.U[i], R.I[i], in.BereichU, in.BereichI);
            if (r > bestR) bestR = r, iR = i;
        }
        if (R.I[i] > R.IMax) R.IMax = R.I[i], iI = i;
        if (R.I[i] < R.IMin) R.IMin = R.I[i];
        if (R.U[i] > R.UMax) R.UMax = R.U[i], iU = i;
        if (R.U[i] < R.UMin) R.UMin = R.U[i];
    }
    R.KIndex = ChooseK(in.MAxMethode, iU, iI, iR, R.T[iI]);
    return true;
}

}  // namespace orvex
