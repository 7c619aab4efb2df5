/*
 * Builds reference curves from measured points or CRV text and judges measured points against the
 * tolerance band around them. ReferenceVoltage reads the voltage at a current, and
 * TCurrentAtVoltage indexes segments by voltage to find the current at a voltage. judge combines
 * both directions for one point. Compare runs it over a series with one shared index and sets the
 * verdict, which the log line and report render; ReferenceBandOutlines draws the same band for the
 * chart.
 */
#include "Reference.h"

#include "Ansi.h"
#include "Export.h"
#include "Figures.h"
#include "TextFunctions.h"
#include "Translate.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace orvex {

TReference CurveOfPoints(std::vector<std::pair<double, double>> points)
{
    // Negated comparisons drop NaN currents too; zero or negative currents go because the curve is
    // interpolated in log-current.
    std::erase_if(points, [](const auto& p) { return !(p.first > 0) || !std::isfinite(p.first) || !std::isfinite(p.second); });
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    TReference ref;
    // Points of equal current become one, their voltages averaged.
    for (std::size_t k = 0; k < points.size();) {
        // e runs past every point that shares points[k]'s current; example: 1 µA at 400 V and 1 µA
        // at 410 V become one point at 405 V.
        std::size_t e = k;
        double sum = 0;
        while (e < points.size() && points[e].first == points[k].first) sum += points[e++].second;
        ref.I.push_back(points[k].first);
        ref.U.push_back(sum / double(e - k));
        k = e;
    }
    return ref;
}

std::optional<TReference> ReadReferenceCrv(const QByteArray& bytes, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<TReference> {
        if (error) *error = why;
        return std::nullopt;
    };
    const QStringList lines = FromAnsi(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    // BEGIN must be a whole line exactly as written, untrimmed; anything before it is ignored, and
    // a missing END reads to the end of the text.
    const qsizetype begin = lines.indexOf(QStringLiteral("BEGIN"));
    if (begin < 0) return fail(TranslateText(QStringLiteral("keine Kennlinie (BEGIN fehlt)")));
    std::vector<std::pair<double, double>> points;  // (ampere, volt)
    for (qsizetype k = begin + 1; k < lines.size(); ++k) {
        const QString line = lines[k].trimmed();
        if (line == QLatin1String("END")) break;
        if (line.isEmpty()) continue;
        // Runs of tabs or semicolons count as one separator, so a line must hold exactly two
        // values: voltage first, then current.
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("[\t;]")), Qt::SkipEmptyParts);
        if (fields.size() != 2) return fail(TranslateText(QStringLiteral("unlesbare Zeile: ")) + line);
        bool okU = false, okI = false;
        const double u = QString(fields[0]).replace(u',', u'.').toDouble(&okU);
        const double i = QString(fields[1]).replace(u',', u'.').toDouble(&okI);
        if (!okU || !okI || !std::isfinite(u) || !std::isfinite(i)) return fail(TranslateText(QStringLiteral("unlesbare Zeile: ")) + line);
        // Points of zero or negative current are dropped silently instead of failing the file.
        if (i > 0) points.emplace_back(i, u);  // the band is spanned in log-current
    }
    TReference ref = CurveOfPoints(std::move(points));
    if (ref.I.size() < 2) return fail(TranslateText(QStringLiteral("weniger als zwei Punkte mit Strom über null")));
    return ref;
}

std::optional<double> ReferenceVoltage(const TReference& ref, double ampere)
{
    // Negated comparisons reject NaN. A current between the ends makes lower_bound find a k, and k
    // is 0 only for exactly the first current, which returns below before k - 1 is used.
    if (ref.I.size() < 2 || !(ampere >= ref.I.front()) || !(ampere <= ref.I.back())) return std::nullopt;
    const auto hi = std::lower_bound(ref.I.begin(), ref.I.end(), ampere);
    const std::size_t k = std::size_t(hi - ref.I.begin());
    if (ref.I[k] == ampere) return ref.U[k];
    const double l0 = std::log(ref.I[k - 1]), l1 = std::log(ref.I[k]);
    // Example: 1 µA at 400 V and 100 µA at 500 V give t = 0.5 at 10 µA, so 450 V.
    const double t = (std::log(ampere) - l0) / (l1 - l0);
    return ref.U[k - 1] + t * (ref.U[k] - ref.U[k - 1]);
}

TCurrentAtVoltage::TCurrentAtVoltage(const TReference& ref) : ref_(ref)
{
    // Only as many points as both vectors hold are indexed; fewer than two leave volts_ empty, and
    // then every look-up gives none.
    const std::size_t m = std::min(ref.U.size(), ref.I.size());
    if (m < 2) return;
    volts_.assign(ref.U.begin(), ref.U.begin() + std::ptrdiff_t(m));
    std::sort(volts_.begin(), volts_.end());
    volts_.erase(std::unique(volts_.begin(), volts_.end()), volts_.end());
    auto index = [this](double u) { return std::size_t(std::lower_bound(volts_.begin(), volts_.end(), u) - volts_.begin()); };
    // Segments from low currents on, each claims the voltages and gaps it spans that no
    // earlier one claimed; `next` leads past the claimed ones, so each is visited once.
    const std::size_t places = 2 * volts_.size() - 1;
    // Places alternate: 2j is the voltage volts_[j] and 2j + 1 is the open gap up to volts_[j +
    // 1], so n voltages give 2n - 1 places; -1 marks a place no segment covers.
    first_.assign(places, -1);
    // next[s] == s means place s is unclaimed; the extra entry at index places stays unclaimed and
    // ends a walk past the last place.
    std::vector<std::size_t> next(places + 1);
    std::iota(next.begin(), next.end(), std::size_t(0));
    // Follows next, halving the path, to the first unclaimed place at or after s.
    auto unclaimed = [&next](std::size_t s) {
        while (next[s] != s) s = next[s] = next[next[s]];
        return s;
    };
    for (std::size_t k = 1; k < m; ++k) {
        const auto [lo, hi] = std::minmax(ref.U[k - 1], ref.U[k]);
        // lo and hi are themselves in volts_, so index finds them exactly, and 2*index(lo)..last
        // covers both voltages and every gap between them.
        const std::size_t last = 2 * index(hi);
        // Example: voltages 10, 30, 20 V at rising current give the places 10, gap, 20, gap, 30.
        // The first segment claims all five, so the second (30 to 20 V) finds none left, and the
        // lower-current segment answers everywhere.
        for (std::size_t s = unclaimed(2 * index(lo)); s <= last; s = unclaimed(s)) {
            first_[s] = int(k);
            // Claiming s points it past itself, so later walks skip it and each place is written
            // once over all segments.
            next[s] = s + 1;
        }
    }
}

std::optional<double> TCurrentAtVoltage::operator()(double volt) const
{
    if (!std::isfinite(volt) || volts_.empty()) return std::nullopt;
    const std::size_t j = std::size_t(std::lower_bound(volts_.begin(), volts_.end(), volt) - volts_.begin());
    const bool onOne = j < volts_.size() && volts_[j] == volt;
    // A voltage between two indexed ones uses the gap below j (2j - 1); a voltage outside the
    // curve's span has no segment.
    if (!onOne && (j == 0 || j == volts_.size())) return std::nullopt;
    const int k = first_[onOne ? 2 * j : 2 * j - 1];
    if (k < 1) return std::nullopt;
    // On the segment, the current follows the same log-current interpolation as the
    // voltage in ReferenceVoltage.
    const double u0 = ref_.U[std::size_t(k) - 1], u1 = ref_.U[std::size_t(k)];
    // The ends are returned directly; this also covers a flat segment with u0 == u1, where t could
    // not be formed.
    if (volt == u0) return ref_.I[std::size_t(k) - 1];
    if (volt == u1) return ref_.I[std::size_t(k)];
    const double t = (volt - u0) / (u1 - u0);
    const double l0 = std::log(ref_.I[std::size_t(k) - 1]), l1 = std::log(ref_.I[std::size_t(k)]);
    // Example: 400 V at 1 µA to 500 V at 100 µA gives t = 0.5 at 450 V, and the exponential of the
    // mean logarithm gives 10 µA.
    return std::exp(l0 + t * (l1 - l0));
}

// Builds the whole index for a single look-up; Judge does the same per point, while Compare and
// the band each build one and reuse it.
std::optional<double> ReferenceCurrent(const TReference& ref, double volt) { return TCurrentAtVoltage(ref)(volt); }

double ReferenceFloorAmpere(double rangeAmpere, double minPercent, int resolutionBits)
{
    // Example: a 500 µA range at 5 % and 12 bits gives max(25 µA, about 0.49 µA) = 25 µA.
    return std::max(rangeAmpere * minPercent / 100.0, ResolutionFloorAmpere(rangeAmpere, resolutionBits));
}

namespace {

// A current at the floor itself is judged: the product of range and share is rounded
// differently in each range (25 µA < 500 µA * 5 / 100 in binary), so the comparison
// allows for that rounding.
bool belowFloor(double ampere, double floor) { return !(ampere >= floor * (1 - 1e-9)); }

// The edge is inside; a rounding in the last digits must not decide.
bool within(double difference, double allowed) { return std::fabs(difference) <= allowed * (1 + 1e-12); }

TJudgement judge(const TReference& ref, const TCurrentAtVoltage& currentAt, double volt, double ampere,
                 const TReferenceRule& rule)
{
    TJudgement j;
    // Non-finite readings count as below the floor, not as beyond the reference.
    if (!std::isfinite(volt) || !std::isfinite(ampere) || belowFloor(ampere, rule.minAmpere)) {
        j.leftOut = TLeftOut::BelowFloor;
        return j;
    }
    const double share = rule.tolerancePercent / 100.0;
    j.referenceVolt = ReferenceVoltage(ref, ampere);
    if (j.referenceVolt && *j.referenceVolt == 0) j.referenceVolt.reset();  // no share of nothing
    // The current direction is judged only with a positive range, because its band is a share of
    // that range.
    if (rule.rangeAmpere > 0) j.referenceAmpere = currentAt(volt);
    if (!j.referenceVolt && !j.referenceAmpere) {
        j.leftOut = TLeftOut::BeyondReference;
        return j;
    }
    j.judged = true;
    std::optional<double> nearest;
    if (j.referenceVolt) {
        const double uRef = *j.referenceVolt;
        // Divided by |uRef| so that the sign follows the point: positive when its voltage lies
        // above the reference's.
        j.voltPercent = (volt - uRef) / std::fabs(uRef) * 100.0;
        // Example: a reference of 450 V at 10 % allows 45 V; a point at 470 V is +4.44 % and
        // inside.
        j.inside = within(volt - uRef, std::fabs(uRef) * share);
        nearest = j.voltPercent;
    }
    if (j.referenceAmpere) {
        const double iRef = *j.referenceAmpere;
        j.amperePercent = (ampere - iRef) / rule.rangeAmpere * 100.0;
        j.inside = j.inside || within(ampere - iRef, rule.rangeAmpere * share);
        // Strict comparison: on equal magnitudes the voltage deviation is kept.
        if (!nearest || std::fabs(j.amperePercent) < std::fabs(*nearest)) nearest = j.amperePercent;
    }
    // nearest always holds a value here, because at least one reference value passed the
    // BeyondReference check.
    j.deviationPercent = *nearest;
    return j;
}

}  // namespace

TJudgement Judge(const TReference& ref, double volt, double ampere, const TReferenceRule& rule)
{
    return judge(ref, TCurrentAtVoltage(ref), volt, ampere, rule);
}

std::vector<std::pair<double, double>> ReferenceBandOutlines(const TReference& ref, const TReferenceRule& rule)
{
    std::vector<std::pair<double, double>> out;
    if (ref.I.size() < 2) return out;
    const double share = rule.tolerancePercent / 100.0;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Each edge on a fine grid (between two neighbours the curve is straight in
    // log-current, bent on the chart's linear axis), with its corners at the reference's
    // own points as long as they are few; a long reference is drawn by the grid alone,
    // so that a frame stays cheap.
    constexpr int grid = 512;
    const bool corners = ref.I.size() <= 256;
    auto ordered = [](std::vector<double>& v, double lo, double hi) {
        std::erase_if(v, [&](double x) { return !(x >= lo && x <= hi); });
        std::sort(v.begin(), v.end());
        v.erase(std::unique(v.begin(), v.end()), v.end());
    };

    // Around the voltage at each current, from the floor (or the reference's smallest
    // current) up: rising on the low-voltage edge, falling on the high one.
    const double iLow = std::max(ref.I.front(), rule.minAmpere), iHigh = ref.I.back();
    // Both ends are always listed; the grid adds 511 steps spaced evenly in log-current.
    std::vector<double> currents{iLow, iHigh};
    if (corners) currents.insert(currents.end(), ref.I.begin(), ref.I.end());
    for (int s = 1; s < grid; ++s) currents.push_back(iLow * std::pow(iHigh / iLow, double(s) / grid));
    // When the floor lies above the reference's largest current, iLow > iHigh filters every value
    // out, and this direction draws no outline.
    ordered(currents, iLow, iHigh);
    if (currents.size() >= 2) {
        std::vector<double> volts;
        for (double a : currents) volts.push_back(ReferenceVoltage(ref, a).value_or(nan));
        // The low edge runs forward and the high edge backward, so together they close one ring;
        // the NaN after it separates it from the next outline.
        for (std::size_t k = 0; k < currents.size(); ++k) out.emplace_back(volts[k] - std::fabs(volts[k]) * share, currents[k]);
        for (std::size_t k = currents.size(); k-- > 0;) out.emplace_back(volts[k] + std::fabs(volts[k]) * share, currents[k]);
        out.emplace_back(nan, nan);
    }

    // Around the current at each voltage, over the reference's voltages: rising on the
    // high-current edge, falling on the low one (the same turn as above), never below
    // the floor. Beside each corner as well, where the curve's first segment may change.
    if (!(rule.rangeAmpere > 0)) return out;
    const auto [lo, hi] = std::minmax_element(ref.U.begin(), ref.U.end());
    const double uMin = *lo, uMax = *hi;
    if (!(uMax > uMin)) return out;
    std::vector<double> voltages{uMin, uMax};
    // A billionth of the span on either side of each corner lets the look-up land on both
    // neighbouring segments as well as on the corner.
    const double nudge = (uMax - uMin) * 1e-9;
    if (corners)
        for (double u : ref.U) voltages.insert(voltages.end(), {u - nudge, u, u + nudge});
    for (int s = 1; s < grid; ++s) voltages.push_back(uMin + (uMax - uMin) * s / grid);
    ordered(voltages, uMin, uMax);
    const TCurrentAtVoltage currentAt(ref);
    const double band = rule.rangeAmpere * share;
    std::vector<std::pair<double, double>> edge;  // (volt, reference ampere)
    for (double u : voltages)
        if (const std::optional<double> a = currentAt(u)) edge.emplace_back(u, *a);
    if (edge.size() < 2) return out;
    // Clamped to the floor from below, since points under it are never judged.
    for (const auto& [u, a] : edge) out.emplace_back(u, std::max(a + band, rule.minAmpere));
    for (std::size_t k = edge.size(); k-- > 0;) out.emplace_back(edge[k].first, std::max(edge[k].second - band, rule.minAmpere));
    out.emplace_back(nan, nan);
    return out;
}

QString VerdictText(TVerdict v)
{
    switch (v) {
    case TVerdict::Pass: return QStringLiteral("i.O.");
    case TVerdict::Fail: return QStringLiteral("n.i.O.");
    case TVerdict::None: break;
    }
    return QStringLiteral("–");
}

TComparison Compare(const TReference& ref, const TSeriesSnapshot& s, const TReferenceRule& rule)
{
    return Compare(ref, s.U, s.I, s.EinheitU, s.EinheitI, rule);
}

TComparison Compare(const TReference& ref, std::span<const double> U, std::span<const double> I, const QString& unitU,
                    const QString& unitI, const TReferenceRule& rule)
{
    TComparison c;
    c.rule = rule;
    const double fu = VoltFactor(unitU), fi = AmpereFactor(unitI);
    const std::size_t n = std::min(U.size(), I.size());
    bool outside = false;
    c.points.reserve(n);
    const TCurrentAtVoltage currentAt(ref);
    for (std::size_t k = 0; k < n; ++k) {
        const TJudgement j = judge(ref, currentAt, U[k] * fu, I[k] * fi, rule);
        // Every point gets its slot, judged or not, so points keeps the series' indices.
        c.points.push_back(j);
        if (!j.judged) {
            // Points that are not judged are counted by reason and affect neither the verdict nor
            // the largest deviation.
            ++(j.leftOut == TLeftOut::BelowFloor ? c.belowFloor : c.beyondReference);
            continue;
        }
        ++c.judged;
        outside |= !j.inside;
        // The first judged point always sets the largest deviation, even at 0 %; later points
        // replace it only when strictly larger, so ties keep the earlier current.
        if (std::fabs(j.deviationPercent) > std::fabs(c.largestPercent) || c.judged == 1) {
            c.largestPercent = j.deviationPercent;
            c.largestAtAmpere = I[k] * fi;
        }
    }
    // Any outside point fails regardless of count; otherwise Pass needs max(1, minPoints) judged
    // points. Example: minPoints 3 with two judged points, both inside, gives None.
    c.verdict = outside ? TVerdict::Fail : c.judged >= std::max(1, rule.minPoints) ? TVerdict::Pass : TVerdict::None;
    return c;
}

QString VerdictReason(const TComparison& c, bool translate)
{
    if (c.verdict != TVerdict::None) return QString();
    const QString text = translate ? TranslateText(QStringLiteral("zu wenige Punkte: %1 von %2"))
                                   : QStringLiteral("zu wenige Punkte: %1 von %2");
    // A minPoints of 0 or less still asks for one point, as the verdict rule in Compare does.
    return text.arg(c.judged).arg(std::max(1, c.rule.minPoints));
}

QString ReferenceLogLine(const TComparison& c, QChar mark)
{
    // The log keeps only ASCII and the German letters: "–" would read as a blank.
    const QString verdict = c.verdict == TVerdict::None ? QStringLiteral("-") : VerdictText(c.verdict);
    QString line = QStringLiteral("Referenzvergleich ") + verdict + QStringLiteral(": ") + QString::number(c.judged) +
                   QStringLiteral(" Punkte");
    // Without a judged point there is no deviation to name.
    if (c.judged > 0)
        line += QStringLiteral(", größte Abweichung ") + DecimalText(c.largestPercent, 2, mark) + QStringLiteral(" % bei ") +
                AmpereText(c.largestAtAmpere, mark);
    const QString reason = VerdictReason(c, false);
    return reason.isEmpty() ? line : line + QStringLiteral(" (") + reason + u')';
}

QByteArray ReferenceReportBytes(const TReference& ref, const TSeriesSnapshot& s, const TComparison& c, QChar mark)
{
    const double fu = VoltFactor(s.EinheitU), fi = AmpereFactor(s.EinheitI);
    // The field separator is whichever of ';' and ',' is not the decimal mark, so a number never
    // splits a field.
    const QChar sep = mark == u',' ? u';' : u',';
    const TReferenceRule& rule = c.rule;
    QStringList lines{QStringLiteral("Referenz: ") + ref.file,
                      QStringLiteral("Toleranz: ") + DecimalText(rule.tolerancePercent, 2, mark) + QStringLiteral(" %"),
                      QStringLiteral("Ergebnis: ") + VerdictText(c.verdict)};
    const QString reason = VerdictReason(c, false);
    if (!reason.isEmpty()) lines << QStringLiteral("Grund: ") + reason;
    lines << QStringLiteral("Beurteilte Punkte: ") + QString::number(c.judged) + QStringLiteral(" von ") +
                 QString::number(s.Count())
          << QStringLiteral("Nicht beurteilt: ") + QString::number(c.belowFloor) +
                 QStringLiteral(" unter dem kleinsten Strom (") + AmpereText(rule.minAmpere, mark) + QStringLiteral("), ") +
                 QString::number(c.beyondReference) + QStringLiteral(" außerhalb der Referenz")
          << QStringLiteral("Strombereich: ") + AmpereText(rule.rangeAmpere, mark) << QString()
          << QStringLiteral("U (V)") + sep + QStringLiteral("I (A)") + sep + QStringLiteral("U Referenz (V)") + sep +
                 QStringLiteral("Abweichung (%)") + sep + QStringLiteral("Ergebnis") + sep + QStringLiteral("I Referenz (A)") +
                 sep + QStringLiteral("Abweichung I (% des Bereichs)");
    // A reference value the point has no counterpart for stays empty.
    auto optional = [](const std::optional<double>& v, const QString& text) { return v ? text : QString(); };
    for (int k = 0; k < s.Count() && k < int(c.points.size()); ++k) {
        const TJudgement& j = c.points[std::size_t(k)];
        // Only judged points get a row; the counts above account for the rest.
        if (!j.judged) continue;
        lines << ScientificText(s.U[k] * fu, mark) + sep + ScientificText(s.I[k] * fi, mark) + sep +
                     optional(j.referenceVolt, ScientificText(j.referenceVolt.value_or(0), mark)) + sep +
                     optional(j.referenceVolt, DecimalText(j.voltPercent, 2, mark)) + sep +
                     (j.inside ? QStringLiteral("innen") : QStringLiteral("außen")) + sep +
                     optional(j.referenceAmpere, ScientificText(j.referenceAmpere.value_or(0), mark)) + sep +
                     optional(j.referenceAmpere, DecimalText(j.amperePercent, 2, mark));
    }
    return JoinAnsiLines(lines);
}

}  // namespace orvex
