/*
 * Derives the device figures from a measured characteristic. The points become the reference
 * comparison's curve, voltages are read off it at I_K and I_K/10, and a current is read at three
 * quarters of U(I_K); the text functions then format the results. Each figure is looked up on its
 * own, so U(I_K) may exist without U(I_K/10), and then Alpha stays empty too.
 */
#include "Figures.h"

#include "Export.h"
#include "Reference.h"

#include <cmath>
#include <utility>
#include <vector>

namespace orvex {

TFigures ComputeFigures(std::span<const double> volt, std::span<const double> ampere, double figureAmpere,
                        double minAmpere)
{
    TFigures f;
    std::vector<std::pair<double, double>> points;
    points.reserve(volt.size());
    // Pairs are (ampere, volt), as CurveOfPoints expects; the surplus entries of the longer span
    // are ignored.
    for (std::size_t k = 0; k < volt.size() && k < ampere.size(); ++k) points.emplace_back(ampere[k], volt[k]);
    const TReference curve = CurveOfPoints(std::move(points));
    auto voltAt = [&](double a) -> std::optional<double> {
        // Negated comparisons make a NaN current give no figure as well; a current below the floor
        // gives none rather than a value interpolated from resolution noise.
        if (!(a > 0) || !(a >= minAmpere)) return std::nullopt;
        return ReferenceVoltage(curve, a);
    };
    f.UK = voltAt(figureAmpere);
    f.UK10 = voltAt(figureAmpere / 10);
    // Example: U(I_K) = 470 V and U(I_K/10) = 450 V give log10(1.044) ≈ 0.0189, so Alpha ≈ 53;
    // equal voltages would make the logarithm 0, so they leave Alpha empty.
    if (f.UK && f.UK10 && *f.UK > 0 && *f.UK10 > 0 && *f.UK != *f.UK10)
        f.Alpha = 1.0 / std::log10(*f.UK / *f.UK10);
    if (f.UK) {
        const std::optional<double> leak = ReferenceCurrent(curve, 0.75 * *f.UK);
        // The leakage current is dropped below the floor, like the voltage figures.
        if (leak && *leak >= minAmpere) f.Leak = leak;
    }
    return f;
}

TFigures ComputeFigures(const TSeriesSnapshot& s, double figureAmpere, double minAmpere)
{
    const double fu = VoltFactor(s.EinheitU), fi = AmpereFactor(s.EinheitI);
    std::vector<double> u(s.U.size()), i(s.I.size());
    for (std::size_t k = 0; k < u.size(); ++k) u[k] = s.U[k] * fu;
    for (std::size_t k = 0; k < i.size(); ++k) i[k] = s.I[k] * fi;
    return ComputeFigures(u, i, figureAmpere, minAmpere);
}

namespace {

QString Fixed(const std::optional<double>& v, int decimals, QChar mark)
{
    if (!v) return QStringLiteral("–");
    return QString::number(*v, 'f', decimals).replace(u'.', mark);
}

// 1e-3 -> "1 mA", 5e-4 -> "500 µA".
QString CurrentName(double ampere)
{
    if (ampere >= 1) return QString::number(ampere, 'g', 4) + QStringLiteral(" A");
    if (ampere >= 1e-3) return QString::number(ampere * 1e3, 'g', 4) + QStringLiteral(" mA");
    return QString::number(ampere * 1e6, 'g', 4) + QStringLiteral(" µA");
}

}  // namespace

QString FiguresText(const TFigures& f, double figureAmpere, QChar mark, bool full)
{
    const QString uk = QStringLiteral("U(") + CurrentName(figureAmpere) + QStringLiteral(") = ") +
                       Fixed(f.UK, full ? 3 : 1, mark) + (f.UK ? QStringLiteral(" V") : QString());
    // The side file is Windows-1252, which has no alpha.
    const QString alpha = (full ? QStringLiteral("alpha = ") : QStringLiteral("α = ")) + Fixed(f.Alpha, full ? 3 : 1, mark);
    if (!full) return uk + QStringLiteral("  ") + alpha;
    const QString uk10 = QStringLiteral("U(") + CurrentName(figureAmpere / 10) + QStringLiteral(") = ") +
                         Fixed(f.UK10, 3, mark) + (f.UK10 ? QStringLiteral(" V") : QString());
    const QString leak = QStringLiteral("I(0") + mark + QStringLiteral("75·U) = ") +
                         (f.Leak ? ScientificText(*f.Leak, mark) + QStringLiteral(" A") : QStringLiteral("–"));
    return uk + QStringLiteral("; ") + uk10 + QStringLiteral("; ") + alpha + QStringLiteral("; ") + leak;
}

double ResolutionFloorAmpere(double rangeAmpere, int resolutionBits)
{
    if (resolutionBits <= 0 || resolutionBits > 62) return 0;
    // Example: a 1 mA range at 12 bits gives 4e-3 / 4096 ≈ 0.98 µA; bit counts outside 1..62 give
    // 0, which is no floor at all.
    return 4.0 * rangeAmpere / std::ldexp(1.0, resolutionBits);
}

}  // namespace orvex
