#pragma once
// A reference characteristic (a CRV file saved earlier, volt and ampere) and the
// tolerance band around it, in both directions: the voltage may differ by a share of
// the reference's voltage, or the current by a share of the current range (where the
// curve is flat in one direction it is steep in the other, and a few µA of capacitive
// current or resolution must not decide). A characteristic point is judged inside or
// outside, or not judged where the reference or the scope's resolution cannot say.
// No window here.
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

// How a point is judged: the band is ±`tolerancePercent` of the reference's voltage at
// the point's current, or ±`tolerancePercent` of the current range around the
// reference's current at the point's voltage; below `minAmpere` the reading is the
// scope's resolution or the pulse's capacitive current, not the object.
struct TReferenceRule {
    double tolerancePercent = 10;
    double rangeAmpere = 0;  // the current range the points were measured in
    double minAmpere = 0;
    int minPoints = 3;       // judged points that an "i.O." needs
};
// The smallest current judged in a range: the larger of a share of the range and four
// steps of the scope's resolution. A current at exactly the share counts in every range.
double ReferenceFloorAmpere(double rangeAmpere, double minPercent, int resolutionBits);

enum class TLeftOut { None, BelowFloor, BeyondReference };  // why a point was not judged

struct TJudgement {
    bool judged = false;
    bool inside = false;
    TLeftOut leftOut = TLeftOut::None;
    double deviationPercent = 0;  // the nearer of the two below, with its sign
    std::optional<double> referenceVolt;    // the reference's voltage at the point's current
    std::optional<double> referenceAmpere;  // the reference's current at the point's voltage
    double voltPercent = 0;  // (U - U_ref) / U_ref, in percent
    double amperePercent = 0;  // (I - I_ref) / current range, in percent
};
// The reference's voltage at a current, interpolated linearly in log-current between
// its neighbours; no value outside the reference's current range.
std::optional<double> ReferenceVoltage(const TReference& ref, double ampere);
// The curve's current at a voltage: on the first segment (from low currents) whose
// voltages enclose it, interpolated linearly in log-current; none where no segment does.
std::optional<double> ReferenceCurrent(const TReference& ref, double volt);
// The same for many look-ups (a whole series, the band): each found in log time. Keeps
// a reference to `ref`, which must outlive it.
class TCurrentAtVoltage {
public:
    explicit TCurrentAtVoltage(const TReference& ref);
    std::optional<double> operator()(double volt) const;

private:
    const TReference& ref_;
    std::vector<double> volts_;  // the curve's voltages, sorted, each once
    std::vector<int> first_;     // the first segment over voltage j (at 2j) and over the gap above it (at 2j + 1)
};
// A point in volt and ampere. Inside when it lies within the band in either direction
// (the edge included); not judged below the floor or beyond the reference's span in
// both voltage and current.
TJudgement Judge(const TReference& ref, double volt, double ampere, const TReferenceRule& rule);

// The band's outline in volt and ampere: closed outlines of equal orientation, each
// ended by a point of NaN; the area they cover (together) is where a point is inside.
std::vector<std::pair<double, double>> ReferenceBandOutlines(const TReference& ref, const TReferenceRule& rule);

enum class TVerdict { None, Pass, Fail };  // "–", "i.O.", "n.i.O."
QString VerdictText(TVerdict v);

struct TComparison {
    TVerdict verdict = TVerdict::None;
    TReferenceRule rule;
    int judged = 0;
    int belowFloor = 0, beyondReference = 0;  // points not judged, by reason
    double largestPercent = 0;   // the largest of the points' deviations by magnitude, with its sign
    double largestAtAmpere = 0;
    std::vector<TJudgement> points;  // one per point of the series
};
// Every point of the series, in its display units; "n.i.O." as soon as one judged point
// lies outside, "i.O." when all lie inside and at least `rule.minPoints` were judged.
TComparison Compare(const TReference& ref, const TSeriesSnapshot& series, const TReferenceRule& rule);
// The same on the points where they lie (the chart's arrays), without a copy.
TComparison Compare(const TReference& ref, std::span<const double> U, std::span<const double> I, const QString& unitU,
                    const QString& unitI, const TReferenceRule& rule);
// Why there is no verdict ("zu wenige Punkte: 2 von 3"); empty when there is one.
// `translate` gives the operator's language (the side file keeps German).
QString VerdictReason(const TComparison& c, bool translate);

// The side file of a save: the reference, the tolerance, the verdict and every judged
// point with its deviation (Windows-1252, CR LF).
QByteArray ReferenceReportBytes(const TReference& ref, const TSeriesSnapshot& series, const TComparison& c,
                                QChar decimalMark);
// The log line of a save (plain ASCII for the verdict: the log keeps no dash).
QString ReferenceLogLine(const TComparison& c, QChar decimalMark);

}  // namespace orvex
