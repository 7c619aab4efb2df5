#pragma once
// The figures of a characteristic, as a lab compares devices of one type: the voltage
// at the figure current I_K, at a tenth of it, the non-linearity exponent between the
// two and the leakage current at three quarters of U(I_K). They use the reference
// comparison's curve (log-current interpolation between neighbouring points). A figure
// the series does not reach stays empty, never 0. No window here.
#include <QString>

#include <optional>
#include <span>

namespace orvex {

struct TSeriesSnapshot;

struct TFigures {
    std::optional<double> UK;     // volt at I_K
    std::optional<double> UK10;   // volt at I_K / 10
    std::optional<double> Alpha;  // 1 / log10(U(I_K) / U(I_K/10))
    std::optional<double> Leak;   // ampere at 0.75 * U(I_K)
};

// Points in volt and ampere, in any order. `figureAmpere` is I_K; currents below
// `minAmpere` (four resolution steps of the current range) are the scope's resolution,
// not the object: a figure there stays empty.
TFigures ComputeFigures(std::span<const double> volt, std::span<const double> ampere, double figureAmpere,
                        double minAmpere);
// The same on a snapshot in its stored units.
TFigures ComputeFigures(const TSeriesSnapshot& s, double figureAmpere, double minAmpere);

// "U(1 mA) = 470,2 V  α = 30,1" for the top bar; with `full` all four figures with
// more digits for the log line of a save and the side file. "–" for a figure not reached.
QString FiguresText(const TFigures& f, double figureAmpere, QChar decimalMark, bool full);

// Four resolution steps of a current range (ampere) at the scope's resolution in bits.
double ResolutionFloorAmpere(double rangeAmpere, int resolutionBits);

}  // namespace orvex
