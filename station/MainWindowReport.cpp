// The test report of the main window: what it says about the station, the settings in
// force and the reference, taken when the series is saved or printed; the report as a
// member of the save's file set.
#include "MainWindow.h"

#include "Config.h"
#include "FileSet.h"
#include "Figures.h"
#include "MeasurementState.h"
#include "Records.h"
#include "Report.h"
#include "ScopeState.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "TopBar.h"
#include "Translate.h"
#include "XyChart.h"

#include <QDir>
#include <QLineEdit>
#include <QSpinBox>

#include <memory>

namespace orvex {
namespace {

// A value of a range ("1 kV" full scale) in the units the points were stored in.
double inPointUnits(double value, const std::string& rangeUnit, const QString& pointUnit, bool volt)
{
    const QString from = QString::fromStdString(rangeUnit);
    return volt ? value * VoltFactor(from) / VoltFactor(pointUnit) : value * AmpereFactor(from) / AmpereFactor(pointUnit);
}

// The open scope's calibration date; empty when it gives none.
QString ScopeCalibrationText()
{
    const std::uint32_t packed = Scope().CalibrationDate;
    const QDate d(int(packed >> 16), int((packed >> 8) & 0xFF), int(packed & 0xFF));
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

}  // namespace

TSeriesSnapshot TFoOrvex::StoredSnapshot() const
{
    TSeriesSnapshot points;
    TKennpunkte::Snapshot s = Acquisition().StoredPoints();
    points.U = std::move(s.U);
    points.I = std::move(s.I);
    points.EinheitU = QString::fromStdString(s.EinheitU);
    points.EinheitI = QString::fromStdString(s.EinheitI);
    // Nothing stored yet in this run: the units of the ranges in force.
    if (points.EinheitU.isEmpty()) points.EinheitU = QString::fromStdString(Measurement().SpannungsEinheit.get());
    if (points.EinheitI.isEmpty()) points.EinheitI = QString::fromStdString(Measurement().StromEinheit.get());
    return points;
}

TReportInput TFoOrvex::ReportInput(TSeriesSnapshot points, const QString& stem, const TFigures* figures) const
{
    const TMeasurementState& m = Measurement();
    const TScopeState& sc = Scope();
    const TOperatorSettings& s = settings_;
    const TPanelView& v = control_.View();
    TReportInput in;
    in.points = std::move(points);
    in.program = QStringLiteral("Orvex " ORVEX_VERSION);
    in.station = archiveConfig_.station;
    in.savedAt = QDateTime::currentDateTime();
    in.testName = top_->Testheader->text().trimmed();
    in.number = top_->LfdNr->value();
    in.stem = stem;
    in.titleLines = xyChart->TitleLines;
    in.scopeName = QString::fromStdString(sc.DeviceName);
    if (sc.SerialNumber) in.scopeSerial = QString::number(sc.SerialNumber);
    in.scopeCalibration = ScopeCalibrationText();

    TReportSettings& st = in.settings;
    const std::string unitU = m.SpannungsEinheit.get(), unitI = m.StromEinheit.get();
    st.element = ListEntry(s.MessElemente, s.MessElement.Value);
    st.negative = m.NegativePolaritaet;
    st.alternating = m.Wechselspannung;
    st.currentRange = ListEntry(s.Strombereiche, s.Strombereich.Value);
    st.voltageRange = ListEntry(s.Spannungsbereiche, s.SpannungsBereich.Value);
    st.currentFullScale = inPointUnits(m.StromBereichWert, unitI, in.points.EinheitI, false);
    st.voltageFullScale = inPointUnits(m.SpannungsBereichWert, unitU, in.points.EinheitU, true);
    st.currentLimitPercent = s.StromLimit.Value;
    st.voltageLimitPercent = s.SpannungsLimit.Value;
    st.currentLimit = inPointUnits(m.StromGrenze, unitI, in.points.EinheitI, false);
    st.voltageLimit = inPointUnits(m.SpannungsGrenze, unitU, in.points.EinheitU, true);
    st.rate = ListEntry(s.Messraten, s.Messrate.Value);
    st.setpoint = m.AutostartModus ? TranslateText(QStringLiteral("Autostart ab ")) + v.startwert.text.trimmed() +
                                         QStringLiteral(", ") + TranslateText(QStringLiteral("Schritt ")) +
                                         v.schrittweite.text.trimmed()
                                   : v.sollwert.text.trimmed();
    st.sampleFrequency = m.Wechselspannung ? sc.SamplefreqAC.load() : sc.SamplefreqDC.load();
    st.recordLength = sc.RecordLength;

    // The figures as the archive and the top bar have them.
    in.figureAmpere = archiveConfig_.figureAmpere;
    in.figures = figures ? *figures : figuresOf(in.points);
    if (reference_)
        in.reference = TReportReference{*reference_, Compare(*reference_, in.points, referenceRule())};
    in.decimalMark = Formats().decimalMark;
    in.limitColour = Options().FarbeGrenzwerte;
    return in;
}

// From the save's own snapshot; a report that cannot be made leaves the whole set
// unwritten, as any member does.
TFileSetMember TFoOrvex::reportMember(const TSeriesSnapshot& points, const QString& stem, const TFigures& figures) const
{
    return ReportFileMember(QDir(Startup().Datapath).filePath(stem + QStringLiteral(".pdf")),
                            ReportInput(points, stem, &figures));
}

}  // namespace orvex
