// The main window's archive: each save's series handed to the archive writer (its own
// thread) from the save's snapshot, and the figures of the characteristic on screen
// in the top bar, with the series that still wait for the archive.
#include "MainWindow.h"

#include "ArchiveWriter.h"
#include "Config.h"
#include "Log.h"
#include "MeasurementState.h"
#include "Reference.h"
#include "ResultFiles.h"
#include "ScopeState.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "TopBar.h"

#include <QDir>

namespace orvex {

void TFoOrvex::startArchive()
{
    archiveConfig_ = ArchiveConfigOf([](const QString& s, const QString& k, const QString& d) { return IniReadString(s, k, d); },
                                     IniReadExpanded(QStringLiteral("PATH"), QStringLiteral("Archivpath"),
                                                     Startup().AppPath + QStringLiteral("/Archiv")),
                                     Startup().Parameters.value(0));
    if (!archiveConfig_.error.isEmpty()) {
        WriteLog(QStringLiteral("Error"), QStringLiteral("Archiv aus: ") + archiveConfig_.error);
        return;
    }
    archive_ = std::make_unique<TArchiveWriter>(archiveConfig_.target, archiveConfig_.outboxFile);
    connect(archive_.get(), &TArchiveWriter::pendingChanged, this, [this](int n) { top_->SetArchivePending(n); });
    connect(archive_.get(), &TArchiveWriter::logLine, this, [](const QString& level, const QString& text) { WriteLog(level, text); });
}

TFigures TFoOrvex::figuresOf(const TSeriesSnapshot& points) const
{
    const TMeasurementState& m = Measurement();
    const double range = m.StromBereichWert * AmpereFactor(QString::fromStdString(m.StromEinheit.get()));
    return ComputeFigures(points, archiveConfig_.figureAmpere, ResolutionFloorAmpere(range, Scope().Resolution));
}

// Called with the judgement, for every drawn record: computed only when the points changed.
void TFoOrvex::showFigures()
{
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(kennU_.size())
                            .arg(kennU_.empty() ? 0.0 : kennU_.back())
                            .arg(kennI_.empty() ? 0.0 : kennI_.back())
                            .arg(QString::fromStdString(kennEinheitU_ + '/' + kennEinheitI_))
                            .arg(Measurement().StromBereichWert)
                            .arg(Formats().decimalMark);
    if (key == figuresKey_) return;
    figuresKey_ = key;
    if (kennU_.empty()) {
        top_->SetFigures(QString());
        return;
    }
    const TSeriesSnapshot s{kennU_, kennI_, QString::fromStdString(kennEinheitU_), QString::fromStdString(kennEinheitI_)};
    const TFigures f = figuresOf(s);
    top_->SetFigures(f.UK || f.Alpha ? FiguresText(f, archiveConfig_.figureAmpere, Formats().decimalMark, false) : QString());
}

void TFoOrvex::archiveSave(const TSaveJob& job)
{
    if (!archive_ || job.points.U.empty()) return;
    const TSeriesSnapshot& p = job.points;
    TArchiveSeries s;
    s.id = NewSeriesId();
    s.station = archiveConfig_.station;
    const QDateTime now = QDateTime::currentDateTime();
    s.savedAt = now.toUTC();
    s.utcOffsetSeconds = now.offsetFromUtc();
    s.test = job.stem.section(u'_', 0, -2);
    s.number = job.stem.section(u'_', -1).toInt();
    s.title = job.title;
    s.stem = job.stem;
    s.folder = job.folder;
    const TPanelView& v = control_.View();
    const TMeasurementState& m = Measurement();
    s.element = v.messElement.text.trimmed();
    s.polarity = m.Wechselspannung ? QStringLiteral("~") : m.NegativePolaritaet ? QStringLiteral("-") : QStringLiteral("+");
    s.voltageRange = v.spannungsBereich.text.trimmed();
    s.currentRange = v.stromBereich.text.trimmed();
    s.limits = QStringLiteral("U %1; I %2").arg(v.spannungsLimit.text.trimmed(), v.stromLimit.text.trimmed());
    s.rate = v.messrate.text.trimmed();
    s.setpoint = QString::number(m.Sollwert.load(), 'g', 17) + u' ' + QString::fromStdString(m.SpannungsEinheit.get());
    s.sampleHz = m.Wechselspannung ? Scope().SamplefreqAC.load() : Scope().SamplefreqDC.load();
    s.recordLength = Scope().RecordLength;
    s.scopeSerial = Scope().SerialNumber ? QString::number(Scope().SerialNumber) : QString();
    s.scopeCalibration = ScopeCalibrationText();
    s.unitU = p.EinheitU;
    s.unitI = p.EinheitI;
    s.figureAmpere = archiveConfig_.figureAmpere;
    const double fu = VoltFactor(p.EinheitU), fi = AmpereFactor(p.EinheitI);
    for (double u : p.U) s.U.push_back(u * fu);
    for (double i : p.I) s.I.push_back(i * fi);
    s.figures = figuresOf(p);
    if (reference_) {
        const TComparison c = Compare(*reference_, p, referenceRule());
        s.referenceFile = reference_->file;
        s.refU = reference_->U;
        s.refI = reference_->I;
        s.tolerancePercent = refTolerance_;
        if (c.verdict != TVerdict::None) s.verdict = VerdictText(c.verdict);
        if (c.judged > 0) {
            s.largestPercent = c.largestPercent;
            s.largestAtAmpere = c.largestAtAmpere;
        }
    }
    s.fingerprint = SeriesFingerprint(s.test, s.number, s.U, s.I);
    archive_->submit(std::move(s));
}

QString TFoOrvex::figuresLine(const TSeriesSnapshot& points) const
{
    return QStringLiteral("Kennwerte: ") +
           FiguresText(figuresOf(points), archiveConfig_.figureAmpere, Formats().decimalMark, true);
}

}  // namespace orvex
