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

#include "Ansi.h"
#include "ArchiveWindow.h"
#include "MessageWindow.h"
#include "ChartMenu.h"
#include "Export.h"
#include "SafeFile.h"
#include "Translate.h"
#include "XyChart.h"

#include <QDir>
#include <QLabel>

namespace orvex {

// Reads the archive settings through IniReadString, with the archive path defaulting to the folder
// "Archiv" under the program's path, and passes the first command-line parameter as well. When the
// resulting configuration carries an error, the archive stays off.
void TFoOrvex::startArchive()
{
    archiveConfig_ = ArchiveConfigOf([](const QString& s, const QString& k, const QString& d) { return IniReadString(s, k, d); },
                                     IniReadExpanded(QStringLiteral("PATH"), QStringLiteral("Archivpath"),
                                                     Startup().AppPath + QStringLiteral("/Archiv")),
                                     Startup().Parameters.value(0));
    // On an error, archive_ stays null. archiveSave then returns at once, so saves still write
    // their files but nothing reaches the archive.
    if (!archiveConfig_.error.isEmpty()) {
        WriteLog(QStringLiteral("Error"), QStringLiteral("Archiv aus: ") + archiveConfig_.error);
        return;
    }
    archive_ = std::make_unique<TArchiveWriter>(archiveConfig_.target, archiveConfig_.outboxFile);
    // The lambdas use `this` as their context, so Qt runs them in the window's thread even when
    // the writer emits from its own thread. The top bar shows the count of series still waiting.
    connect(archive_.get(), &TArchiveWriter::pendingChanged, this, [this](int n) { top_->SetArchivePending(n); });
    connect(archive_.get(), &TArchiveWriter::logLine, this, [](const QString& level, const QString& text) { WriteLog(level, text); });
}

// The full scale of the current range in force is turned into amperes with the factor of the
// current unit. That value and the scope's resolution give the smallest current that
// ComputeFigures treats as resolved.
TFigures TFoOrvex::figuresOf(const TSeriesSnapshot& points) const
{
    const TMeasurementState& m = Measurement();
    const double range = m.StromBereichWert * AmpereFactor(QString::fromStdString(m.StromEinheit.get()));
    return ComputeFigures(points, archiveConfig_.figureAmpere, ResolutionFloorAmpere(range, Scope().Resolution));
}

// Called with the judgement, for every drawn record: computed only when the points changed.
void TFoOrvex::showFigures()
{
    updatePreviousSeries();
    // The key sums up the points in a few values: their count, the last voltage and current, the
    // units, the current range and the decimal mark. A new point, a changed range or a changed
    // number format gives a new key, and the figures are computed again.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6")
                            .arg(kennU_.size())
                            .arg(kennU_.empty() ? 0.0 : kennU_.back())
                            .arg(kennI_.empty() ? 0.0 : kennI_.back())
                            .arg(QString::fromStdString(kennEinheitU_ + '/' + kennEinheitI_))
                            .arg(Measurement().StromBereichWert)
                            .arg(Formats().decimalMark);
    // For the same key the top bar keeps its text, so each drawn record costs only this
    // comparison.
    if (key == figuresKey_) return;
    figuresKey_ = key;
    if (kennU_.empty()) {
        top_->SetFigures(QString());
        return;
    }
    const TSeriesSnapshot s{kennU_, kennI_, QString::fromStdString(kennEinheitU_), QString::fromStdString(kennEinheitI_)};
    const TFigures f = figuresOf(s);
    // When both UK and Alpha are zero, the field is left empty rather than showing zero figures.
    top_->SetFigures(f.UK || f.Alpha ? FiguresText(f, archiveConfig_.figureAmpere, Formats().decimalMark, false) : QString());
}

void TFoOrvex::archiveSave(const TSaveJob& job, const TFigures& figures)
{
    // Nothing is archived when the archive is off or the save holds no points.
    if (!archive_ || job.points.U.empty()) return;
    const TSeriesSnapshot& p = job.points;
    TArchiveSeries s;
    s.id = NewSeriesId();
    s.station = archiveConfig_.station;
    const QDateTime now = QDateTime::currentDateTime();
    s.savedAt = now.toUTC();
    s.utcOffsetSeconds = now.offsetFromUtc();
    // The stem is split at its last underscore. For example, "Probe_A_0007" gives the test
    // "Probe_A" and the number 7.
    s.test = job.stem.section(u'_', 0, -2);
    s.number = job.stem.section(u'_', -1).toInt();
    s.title = job.title;
    s.stem = job.stem;
    s.folder = job.folder;
    const TPanelView& v = control_.View();
    const TMeasurementState& m = Measurement();
    s.element = v.messElement.text.trimmed();
    // "~" marks alternating voltage. Otherwise "-" or "+" follows the polarity setting.
    s.polarity = m.Wechselspannung ? QStringLiteral("~") : m.NegativePolaritaet ? QStringLiteral("-") : QStringLiteral("+");
    s.voltageRange = v.spannungsBereich.text.trimmed();
    s.currentRange = v.stromBereich.text.trimmed();
    s.limits = QStringLiteral("U %1; I %2").arg(v.spannungsLimit.text.trimmed(), v.stromLimit.text.trimmed());
    s.rate = v.messrate.text.trimmed();
    // Seventeen significant digits let the double be read back exactly as it was.
    s.setpoint = QString::number(m.Sollwert.load(), 'g', 17) + u' ' + QString::fromStdString(m.SpannungsEinheit.get());
    s.sampleHz = m.Wechselspannung ? Scope().SamplefreqAC.load() : Scope().SamplefreqDC.load();
    s.recordLength = Scope().RecordLength;
    s.scopeSerial = Scope().SerialNumber ? QString::number(Scope().SerialNumber) : QString();
    // The packed value holds its first part above bit 16, the second in bits 8 to 15 and the third
    // in the low byte. It is printed as three fields joined by "-", with the last two padded to
    // two digits. Zero means no date and leaves the field empty.
    if (const std::uint32_t cal = Scope().CalibrationDate)
        s.scopeCalibration = QStringLiteral("%1-%2-%3")
                                 .arg(cal >> 16)
                                 .arg((cal >> 8) & 0xFF, 2, 10, QLatin1Char('0'))
                                 .arg(cal & 0xFF, 2, 10, QLatin1Char('0'));
    s.unitU = p.EinheitU;
    s.unitI = p.EinheitI;
    s.figureAmpere = archiveConfig_.figureAmpere;
    // The archive keeps volt and ampere whatever units the snapshot uses, so each point is scaled
    // by the factor of its unit.
    const double fu = VoltFactor(p.EinheitU), fi = AmpereFactor(p.EinheitI);
    for (double u : p.U) s.U.push_back(u * fu);
    for (double i : p.I) s.I.push_back(i * fi);
    s.figures = figures;
    // With a reference loaded, its points and the comparison go along with the series. The verdict
    // is written only when there is one, and the largest deviation only when at least one point
    // was judged.
    if (reference_) {
        const TComparison c = Compare(*reference_, p, refTolerance_, referenceMinAmpere());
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
    archive_->submit(std::move(s));
}

QString TFoOrvex::figuresLine(const TFigures& figures) const
{
    return QStringLiteral("Kennwerte: ") + FiguresText(figures, archiveConfig_.figureAmpere, Formats().decimalMark, true);
}

void TFoOrvex::openArchive()
{
    // Once the end of the program is requested, no archive window is opened.
    if (ProgramEndRequested) return;
    if (!archiveWindow_) {
        // The window is built once, parented to the main window, and reused at each later opening.
        archiveWindow_ = new TFoArchiv(archiveConfig_.target, this);
        connect(archiveWindow_, &TFoArchiv::drawUnder, this, &TFoOrvex::addPrevious);
        connect(archiveWindow_, &TFoArchiv::makeReference, this, &TFoOrvex::referenceFromArchive);
    }
    // The CSV separator and decimal mark are set again at each opening, since the settings may
    // have changed in between.
    archiveWindow_->SetCsvFormat(Startup().CsvSeparator, Formats().decimalMark);
    archiveWindow_->show();
    archiveWindow_->raise();
    archiveWindow_->activateWindow();
}

namespace {
// The previous curves use chart series slots 5 to 9, one colour per slot.
constexpr int FirstPrevious = 5, MaxPrevious = 5;
const QColor PreviousColours[MaxPrevious] = {QColor(255, 0, 255), QColor(255, 140, 0), QColor(0, 200, 255),
                                             QColor(255, 255, 255), QColor(255, 128, 160)};
}  // namespace

void TFoOrvex::addPrevious(const TArchiveSeries& s)
{
    if (s.U.empty()) return;
    // With five curves drawn, adding a sixth drops the oldest, which is the first in the list.
    if (int(previous_.size()) >= MaxPrevious) previous_.erase(previous_.begin());  // the oldest makes room
    TPrevious p;
    // The number is padded to four digits (7 becomes "0007"). The day is taken in the saving
    // station's own UTC offset.
    p.name = s.test + u'_' + QStringLiteral("%1").arg(s.number, 4, 10, QLatin1Char('0')) + QStringLiteral(" (") +
             s.savedAt.toOffsetFromUtc(s.utcOffsetSeconds).toString(QStringLiteral("yyyy-MM-dd")) + u')';
    // Only volt and ampere are filled here. The empty x, y and units make updatePreviousSeries
    // convert them to the display's units.
    p.U = s.U;
    p.I = s.I;
    previous_.push_back(std::move(p));
    updatePreviousSeries();
    xyChart->Refresh();
}

void TFoOrvex::removePrevious(int index)
{
    // An index outside the list is ignored.
    if (index < 0 || index >= int(previous_.size())) return;
    previous_.erase(previous_.begin() + index);
    updatePreviousSeries();
    xyChart->Refresh();
}

// The previous characteristics in the display's units, under everything else, named
// in a legend and each removable from the chart menu.
void TFoOrvex::updatePreviousSeries()
{
    const TMeasurementState& m = Measurement();
    const QString u = QString::fromStdString(m.SpannungsEinheit.get()), i = QString::fromStdString(m.StromEinheit.get());
    QString legend;
    bool changed = false;
    for (int k = 0; k < MaxPrevious; ++k) {
        TChartSeries& c = xyChart->Series(FirstPrevious + k);
        // Slots without a curve are emptied and switched off. This counts as a change only if they
        // held points before.
        if (k >= int(previous_.size())) {
            changed |= c.count != 0;
            c.count = 0;
            c.active = false;
            continue;
        }
        TPrevious& p = previous_[std::size_t(k)];
        // The chart keeps raw pointers into p.x and p.y. A mismatch means that a curve moved to
        // another slot after an erase, or that it is new, and the units check catches a change of
        // range units. Either case converts the curve again.
        if (p.units != u + u'/' + i || c.x != p.x.data()) {
            p.x = p.U;
            p.y = p.I;
            ConvertUnits(p.x, p.y, QStringLiteral("V"), QStringLiteral("A"), u, i);
            p.units = u + u'/' + i;
            changed = true;
        }
        c.kind = TChartSeries::Kind::FastLine;
        c.underlay = true;
        c.title = p.name;
        c.color = PreviousColours[k];
        c.x = p.x.data();
        c.y = p.y.data();
        c.count = int(p.x.size());
        c.active = true;
        legend += QStringLiteral("<span style=\"color:%1\">━ %2</span><br>").arg(c.color.name(), p.name.toHtmlEscaped());
    }
    // The legend is created on first use as a child of the chart. It lets mouse events pass
    // through, so the chart under it still gets them.
    if (!legend_) {
        legend_ = new QLabel(xyChart);
        legend_->setObjectName(QStringLiteral("PreviousLegend"));
        legend_->setStyleSheet(QStringLiteral("background: rgba(0,0,0,160); padding: 2px 4px;"));
        legend_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    legend_->setVisible(!previous_.empty());
    if (legend_->text() != legend) {
        legend_->setText(legend);
        legend_->adjustSize();
        changed = true;
    }
    // The legend is placed again at each call so that it follows the plot area when the plot area
    // moves or resizes.
    legend_->move(xyChart->PlotRect().topLeft() + QPoint(6, 6));
    // The menu is rebuilt only when a curve or the legend changed.
    if (!changed) return;
    QMenu* menu = Chartmenu->Vorherige1;
    menu->clear();
    for (int k = 0; k < int(previous_.size()); ++k)
        connect(menu->addAction(previous_[std::size_t(k)].name), &QAction::triggered, this, [this, k] { removePrevious(k); });
    if (!previous_.empty()) {
        menu->addSeparator();
        connect(menu->addAction(TranslateText(QStringLiteral("alle"))), &QAction::triggered, this, [this] {
            previous_.clear();
            updatePreviousSeries();
            xyChart->Refresh();
        });
    }
    menu->setEnabled(!previous_.empty());
}

// An archived series as the reference: its points as a CRV in the archive's folder,
// named in the configuration as any reference file.
void TFoOrvex::referenceFromArchive(const TArchiveSeries& s)
{
    // The file is named after the series id. Its units are V and A because the archive holds volt
    // and ampere.
    const QString path = QDir(archiveConfig_.folder).filePath(s.id + QStringLiteral(".crv"));
    const TSeriesSnapshot points{s.U, s.I, QStringLiteral("V"), QStringLiteral("A")};
    QString error;
    // The folder is created before writing. If the write fails, the error is shown and the current
    // reference stays as it was.
    QDir().mkpath(archiveConfig_.folder);
    if (!SafeWriteFile(path, CrvBytes(points, s.title, s.savedAt.toLocalTime().date(), Formats().decimalMark), &error)) {
        orvex::ShowError(TranslateText(QStringLiteral("Referenzkennlinie kann nicht geschrieben werden: ")) + error, 0, true);
        return;
    }
    // With remember set, the file is passed to LoadReference as a reference to keep. LoadReference
    // reports its own failures.
    LoadReference(path, true);
}

}  // namespace orvex
