#pragma once
// A reference characteristic (a CRV file saved earlier, volt and ampere) and the
// tolerance band around it: at each current of the reference the voltage may differ by
// a share; a characteristic point is judged inside or outside, or not judged where the
// reference or the scope's resolution cannot say. No window here.
#include <QByteArray>
#include <QString>

#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace orvex {

struct TSeriesSnapshot;

struct TReference {
    QString file;
    std::vector<double> U, I;  // volt and ampere, sorted by rising current, currents above 0
};

// A curve from (ampere, volt) pairs: points without a finite current above zero left
// out, sorted by rising current, points of equal current made one (voltages averaged).
TReference CurveOfPoints(std::vector<std::pair<double, double>> ampereVolt);

// The points between BEGIN and END; "," or "." as decimal mark. Empty (with the reason)
// when the text is no characteristic or holds no point with a current above zero.
std::optional<TReference> ReadReferenceCrv(const QByteArray& bytes, QString* error = nullptr);

struct TJudgement {
    bool judged = false;
    bool inside = false;
    double deviationPercent = 0;  // (U - U_ref) / U_ref, in percent
    double referenceVolt = 0;
};
// The reference's voltage at a current, interpolated linearly in log-current between
// its neighbours; no value outside the reference's current range.
std::optional<double> ReferenceVoltage(const TReference& ref, double ampere);
// The curve's current at a voltage: on the first segment (from low currents) whose
// voltages enclose it, interpolated linearly in log-current; none where no segment does.
std::optional<double> ReferenceCurrent(const TReference& ref, double volt);
// `minAmpere`: below it the reading is the scope's resolution, not the object.
TJudgement Judge(const TReference& ref, double volt, double ampere, double tolerancePercent, double minAmpere);

enum class TVerdict { None, Pass, Fail };  // "–", "i.O.", "n.i.O."
QString VerdictText(TVerdict v);

struct TComparison {
    TVerdict verdict = TVerdict::None;
    int judged = 0;
    double largestPercent = 0;   // the largest deviation by magnitude, with its sign
    double largestAtAmpere = 0;
    std::vector<TJudgement> points;  // one per point of the series
};
// Every point of the series, in its display units; "i.O." when every judged point lies
// inside and at least three were judged, "n.i.O." as soon as one lies outside.
TComparison Compare(const TReference& ref, const TSeriesSnapshot& series, double tolerancePercent, double minAmpere);
// The same on the points where they lie (the chart's arrays), without a copy.
TComparison Compare(const TReference& ref, std::span<const double> U, std::span<const double> I, const QString& unitU,
                    const QString& unitI, double tolerancePercent, double minAmpere);

// The side file of a save: the reference, the tolerance, the verdict and every judged
// point with its deviation (Windows-1252, CR LF).
QByteArray ReferenceReportBytes(const TReference& ref, const TSeriesSnapshot& series, const TComparison& c,
                                double tolerancePercent, QChar decimalMark);
// The log line of a save.
QString ReferenceLogLine(const TComparison& c, QChar decimalMark);

}  // namespace orvex
