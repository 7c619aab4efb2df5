/*
 * Rebuilds a report's input from an archived series. ReportInputOf converts the stored points into
 * their display units, copies the record's texts, parses the range and limit strings through the
 * two helpers into full scales and limits, and, when the series carries a reference, compares it
 * against the points with the station's judging settings.
 */
#include "SeriesReport.h"

#include <QRegularExpression>

#include <cmath>

namespace orvex {
namespace {

// A range entry "1 kV" as a full scale in the given unit; 0 when it is no such entry.
double fullScaleIn(const QString& range, const QString& unit, bool volt)
{
    // simplified collapses runs of blanks, so "1   kV" still splits into value and unit; "1kV" or
    // an empty entry gives no second part and hence 0.
    const QStringList parts = range.simplified().split(u' ');
    bool ok = false;
    const double value = parts.value(0).toDouble(&ok);
    if (!ok || parts.size() != 2) return 0;
    // The value is scaled by the ratio of the entry's unit factor to the target unit's factor, so
    // an entry already in the target unit keeps its value.
    return volt ? value * VoltFactor(parts[1]) / VoltFactor(unit) : value * AmpereFactor(parts[1]) / AmpereFactor(unit);
}

// "U 100 %; I 80 %": the limit of one quantity in percent, 0 when not named.
int limitPercent(const QString& limits, QChar quantity)
{
    // Matches the letter, blanks, the digits and an optional blank before "%"; the first match
    // counts, so "U 100 %; I 80 %" gives 80 for 'I'.
    const auto m = QRegularExpression(QString(quantity) + QStringLiteral("\\s+(\\d+)\\s*%")).match(limits);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

}  // namespace

TReportInput ReportInputOf(const TArchiveSeries& s, QChar decimalMark, const TJudgingSettings& judging)
{
    TReportInput in;
    in.points.EinheitU = s.unitU;
    in.points.EinheitI = s.unitI;
    const double fu = VoltFactor(s.unitU), fi = AmpereFactor(s.unitI);
    // Each stored value is divided by the factor of its unit to give display units.
    for (double u : s.U) in.points.U.push_back(u / fu);
    for (double i : s.I) in.points.I.push_back(i / fi);
    in.program = QStringLiteral("Orvex " ORVEX_VERSION);
    in.station = s.station;
    in.savedAt = s.savedAt.toOffsetFromUtc(s.utcOffsetSeconds);
    in.testName = s.test;
    in.number = s.number;
    in.stem = s.stem;
    // An empty title gives no lines, not one empty line.
    in.titleLines = s.title.isEmpty() ? QStringList() : s.title.split(u'\n');
    in.scopeSerial = s.scopeSerial;
    // The archive keeps the date as ISO; the report writes it as the save's report does.
    const QDate calibration = QDate::fromString(s.scopeCalibration, Qt::ISODate);
    in.scopeCalibration = calibration.isValid() ? calibration.toString(QStringLiteral("dd.MM.yyyy")) : s.scopeCalibration;

    TReportSettings& st = in.settings;
    st.element = s.element;
    // Any polarity other than "-" or "~" leaves both flags false.
    st.negative = s.polarity == QLatin1String("-");
    st.alternating = s.polarity == QLatin1String("~");
    st.currentRange = s.currentRange;
    st.voltageRange = s.voltageRange;
    st.currentFullScale = fullScaleIn(s.currentRange, s.unitI, false);
    st.voltageFullScale = fullScaleIn(s.voltageRange, s.unitU, true);
    st.currentLimitPercent = limitPercent(s.limits, u'I');
    st.voltageLimitPercent = limitPercent(s.limits, u'U');
    // A limit is its percent of the full scale, e.g. full scale 10 at 80 % gives 8; an unnamed
    // limit or an unparsable range gives 0.
    st.currentLimit = st.currentFullScale * st.currentLimitPercent / 100;
    st.voltageLimit = st.voltageFullScale * st.voltageLimitPercent / 100;
    st.rate = s.rate;
    st.setpoint = s.setpoint;
    st.sampleFrequency = s.sampleHz;
    st.recordLength = int(s.recordLength);

    in.figureAmpere = s.figureAmpere;
    in.figures = s.figures;
    if (!s.referenceFile.isEmpty() && !s.refU.empty()) {
        TReportReference r;
        r.curve = TReference{s.referenceFile, s.refU, s.refI};
        TReferenceRule rule;
        // Tolerance 10 % when the series stored none.
        rule.tolerancePercent = s.tolerancePercent.value_or(10);
        // The current full scale, held in the series' current unit, is multiplied by that unit's
        // factor for the rule.
        rule.rangeAmpere = st.currentFullScale * AmpereFactor(s.unitI);
        rule.minAmpere = ReferenceFloorAmpere(rule.rangeAmpere, judging.minPercent, judging.resolutionBits);
        rule.minPoints = judging.minPoints;
        r.comparison = Compare(r.curve, in.points, rule);
        in.reference = std::move(r);
    }
    in.decimalMark = decimalMark;
    return in;
}

}  // namespace orvex
