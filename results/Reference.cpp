#include "Reference.h"

#include "Ansi.h"
#include "Export.h"
#include "TextFunctions.h"
#include "Translate.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace orvex {

TReference CurveOfPoints(std::vector<std::pair<double, double>> points)
{
    std::erase_if(points, [](const auto& p) { return !(p.first > 0) || !std::isfinite(p.first) || !std::isfinite(p.second); });
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    TReference ref;
    // Points of equal current become one, their voltages averaged.
    for (std::size_t k = 0; k < points.size();) {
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
    const qsizetype begin = lines.indexOf(QStringLiteral("BEGIN"));
    if (begin < 0) return fail(TranslateText(QStringLiteral("keine Kennlinie (BEGIN fehlt)")));
    std::vector<std::pair<double, double>> points;  // (ampere, volt)
    for (qsizetype k = begin + 1; k < lines.size(); ++k) {
        const QString line = lines[k].trimmed();
        if (line == QLatin1String("END")) break;
        if (line.isEmpty()) continue;
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("[\t;]")), Qt::SkipEmptyParts);
        if (fields.size() != 2) return fail(TranslateText(QStringLiteral("unlesbare Zeile: ")) + line);
        bool okU = false, okI = false;
        const double u = QString(fields[0]).replace(u',', u'.').toDouble(&okU);
        const double i = QString(fields[1]).replace(u',', u'.').toDouble(&okI);
        if (!okU || !okI || !std::isfinite(u) || !std::isfinite(i)) return fail(TranslateText(QStringLiteral("unlesbare Zeile: ")) + line);
        if (i > 0) points.emplace_back(i, u);  // the band is spanned in log-current
    }
    TReference ref = CurveOfPoints(std::move(points));
    if (ref.I.size() < 2) return fail(TranslateText(QStringLiteral("weniger als zwei Punkte mit Strom über null")));
    return ref;
}

std::optional<double> ReferenceVoltage(const TReference& ref, double ampere)
{
    if (ref.I.size() < 2 || !(ampere >= ref.I.front()) || !(ampere <= ref.I.back())) return std::nullopt;
    const auto hi = std::lower_bound(ref.I.begin(), ref.I.end(), ampere);
    const std::size_t k = std::size_t(hi - ref.I.begin());
    if (ref.I[k] == ampere) return ref.U[k];
    const double l0 = std::log(ref.I[k - 1]), l1 = std::log(ref.I[k]);
    const double t = (std::log(ampere) - l0) / (l1 - l0);
    return ref.U[k - 1] + t * (ref.U[k] - ref.U[k - 1]);
}

std::optional<double> ReferenceCurrent(const TReference& ref, double volt)
{
    if (!std::isfinite(volt)) return std::nullopt;
    // The first segment from low currents whose voltages enclose the voltage; the
    // current follows the same log-current interpolation as the voltage above.
    for (std::size_t k = 1; k < ref.I.size(); ++k) {
        const double u0 = ref.U[k - 1], u1 = ref.U[k];
        if (volt == u0) return ref.I[k - 1];
        if (volt == u1) return ref.I[k];
        if ((volt > u0) != (volt > u1)) {
            const double t = (volt - u0) / (u1 - u0);
            const double l0 = std::log(ref.I[k - 1]), l1 = std::log(ref.I[k]);
            return std::exp(l0 + t * (l1 - l0));
        }
    }
    return std::nullopt;
}

TJudgement Judge(const TReference& ref, double volt, double ampere, double tolerancePercent, double minAmpere)
{
    TJudgement j;
    if (!(ampere >= minAmpere)) return j;
    const std::optional<double> uRef = ReferenceVoltage(ref, ampere);
    if (!uRef || *uRef == 0) return j;
    j.judged = true;
    j.referenceVolt = *uRef;
    j.deviationPercent = (volt - *uRef) / std::fabs(*uRef) * 100.0;
    // On the edge is inside; a tiny rounding of the percent must not decide.
    j.inside = std::fabs(volt - *uRef) <= std::fabs(*uRef) * tolerancePercent / 100.0 * (1 + 1e-12);
    return j;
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

TComparison Compare(const TReference& ref, const TSeriesSnapshot& s, double tolerancePercent, double minAmpere)
{
    return Compare(ref, s.U, s.I, s.EinheitU, s.EinheitI, tolerancePercent, minAmpere);
}

TComparison Compare(const TReference& ref, std::span<const double> U, std::span<const double> I, const QString& unitU,
                    const QString& unitI, double tolerancePercent, double minAmpere)
{
    TComparison c;
    const double fu = VoltFactor(unitU), fi = AmpereFactor(unitI);
    const std::size_t n = std::min(U.size(), I.size());
    bool outside = false;
    c.points.reserve(n);
    for (std::size_t k = 0; k < n; ++k) {
        const TJudgement j = Judge(ref, U[k] * fu, I[k] * fi, tolerancePercent, minAmpere);
        c.points.push_back(j);
        if (!j.judged) continue;
        ++c.judged;
        outside |= !j.inside;
        if (std::fabs(j.deviationPercent) > std::fabs(c.largestPercent) || c.judged == 1) {
            c.largestPercent = j.deviationPercent;
            c.largestAtAmpere = I[k] * fi;
        }
    }
    c.verdict = outside ? TVerdict::Fail : c.judged >= 3 ? TVerdict::Pass : TVerdict::None;
    return c;
}

namespace {

QString decimal(double v, int decimals, QChar mark)
{
    QString t = QString::number(v, 'f', decimals);
    return t.replace(u'.', mark);
}

// A current with the unit that reads best: A, mA or µA.
QString currentText(double ampere, QChar mark)
{
    const double a = std::fabs(ampere);
    if (a >= 1) return decimal(ampere, 3, mark) + QStringLiteral(" A");
    if (a >= 1e-3) return decimal(ampere * 1e3, 3, mark) + QStringLiteral(" mA");
    return decimal(ampere * 1e6, 3, mark) + QString::fromUtf8(" µA");
}

}  // namespace

QString ReferenceLogLine(const TComparison& c, QChar mark)
{
    return QStringLiteral("Referenzvergleich ") + VerdictText(c.verdict) + QStringLiteral(": ") + QString::number(c.judged) +
           QStringLiteral(" Punkte, größte Abweichung ") + decimal(c.largestPercent, 2, mark) + QStringLiteral(" % bei ") +
           currentText(c.largestAtAmpere, mark);
}

QByteArray ReferenceReportBytes(const TReference& ref, const TSeriesSnapshot& s, const TComparison& c,
                                double tolerancePercent, QChar mark)
{
    const double fu = VoltFactor(s.EinheitU), fi = AmpereFactor(s.EinheitI);
    const QChar sep = mark == u',' ? u';' : u',';
    QStringList lines{QStringLiteral("Referenz: ") + ref.file,
                      QStringLiteral("Toleranz: ") + decimal(tolerancePercent, 2, mark) + QStringLiteral(" %"),
                      QStringLiteral("Ergebnis: ") + VerdictText(c.verdict),
                      QStringLiteral("Beurteilte Punkte: ") + QString::number(c.judged) + QStringLiteral(" von ") +
                          QString::number(s.Count()),
                      QString(),
                      QStringLiteral("U (V)") + sep + QStringLiteral("I (A)") + sep + QStringLiteral("U Referenz (V)") + sep +
                          QStringLiteral("Abweichung (%)") + sep + QStringLiteral("Ergebnis")};
    for (int k = 0; k < s.Count() && k < int(c.points.size()); ++k) {
        const TJudgement& j = c.points[std::size_t(k)];
        if (!j.judged) continue;
        lines << ScientificText(s.U[k] * fu, mark) + sep + ScientificText(s.I[k] * fi, mark) + sep +
                     ScientificText(j.referenceVolt, mark) + sep + decimal(j.deviationPercent, 2, mark) + sep +
                     (j.inside ? QStringLiteral("innen") : QStringLiteral("außen"));
    }
    return JoinAnsiLines(lines);
}

}  // namespace orvex
