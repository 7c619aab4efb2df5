#pragma once
// Turns one fetched block into a measurement record: scaled curve, time axis, step
// lengths, extremes and the characteristic point K.
#include "Records.h"

#include <string>

namespace orvex {

struct TEvalInputs {
    const float* rawU = nullptr;  // channel 0, volts at the input
    const float* rawI = nullptr;  // channel 1
    int N = 0;
    double Samplefreq = 0;
    double fI = 0, fU = 0;        // full scale / 7.5 x gain
    int OffsetCh1 = 0;            // added to the current samples
    int OffsetCh2 = 0;            // added to the voltage samples
    int MAxMethode = 2;
    double BereichU = 0, BereichI = 0;
    std::string EinheitU, EinheitI;
};

// The record's frequency, size, units and ranges; its duration.
inline void SetRecordHeader(const TEvalInputs& in, TSample& R)
{
    R.Samplefreq = in.Samplefreq;
    R.Samplesize = in.N;
    R.EinheitI = in.EinheitI;
    R.EinheitU = in.EinheitU;
    R.BereichI = in.BereichI;
    R.BereichU = in.BereichU;
    R.DauerMs = in.N * (1000.0 / in.Samplefreq);
}

// Every sample of both channels and both scale factors are finite numbers. A block
// that is not counts as a scope fault and is never evaluated.
bool SamplesUsable(const TEvalInputs& in);
// Fills the record from the block (steps 1 to 5 of the evaluation); false, with the
// record untouched, for a block that is not usable.
bool EvaluateRecord(const TEvalInputs& in, TSample& R);
// The processor path the evaluation takes here: "avx512f", "avx2" or "baseline".
const char* EvaluationPath();

// K by the method: 0 voltage maximum unless the current maximum lies strictly between
// 4 and 8 ms (then the radius candidate), 1 radius candidate, 3 current maximum,
// anything else the voltage maximum.
int ChooseK(int method, int iU, int iI, int iR, double timeOfIMax);

// The radius candidate's two quantities: each sample's share of its axis' full scale
// in thousandths, so that the farthest point in the chart's own scaling wins.
inline long long RadiusSquare(double u, double i, double bereichU, double bereichI)
{
    const long long qu = bereichU != 0 ? static_cast<long long>(u / bereichU * 1000.0) : 0;
    const long long qi = bereichI != 0 ? static_cast<long long>(i / bereichI * 1000.0) : 0;
    return qu * qu + qi * qi;
}

}  // namespace orvex
