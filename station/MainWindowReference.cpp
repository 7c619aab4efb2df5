// The reference characteristic on the main chart: chosen from the context menu and
// kept in the configuration, drawn under the live curve with its tolerance band, the
// characteristic points judged against it and the verdict in the top bar.
#include "MainWindow.h"

#include "Config.h"
#include "Export.h"
#include "FileSet.h"
#include "Log.h"
#include "MeasurementState.h"
#include "MessageWindow.h"
#include "Reference.h"
#include "ScopeState.h"
#include "SettingsCheck.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "TopBar.h"
#include "Translate.h"
#include "XyChart.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>

namespace orvex {
namespace {
const QString P = QStringLiteral("Programm");
}

void TFoOrvex::loadReferenceSettings()
{
    refTolerance_ = ClampSetting(P, QStringLiteral("ReferenzToleranzProzent"),
                                 IniReadFloat(P, QStringLiteral("ReferenzToleranzProzent"), 10), 0.01, 100, 10);
    refMinPercent_ = ClampSetting(P, QStringLiteral("ReferenzMinStromProzent"),
                                  IniReadFloat(P, QStringLiteral("ReferenzMinStromProzent"), 5), 0, 100, 5);
    refMinPoints_ = ClampSetting(P, QStringLiteral("ReferenzMinPunkte"), IniReadInteger(P, QStringLiteral("ReferenzMinPunkte"), 3),
                                 1, 10000);
    const QString file = IniReadString(P, QStringLiteral("Referenzdatei"), QString()).trimmed();
    if (!file.isEmpty()) LoadReference(file, false);
}

bool TFoOrvex::LoadReference(const QString& file, bool remember)
{
    QFile f(file);
    QString why;
    std::optional<TReference> ref;
    if (!f.open(QIODevice::ReadOnly)) why = f.errorString();
    else ref = ReadReferenceCrv(f.readAll(), &why);
    if (!ref) {
        // Nothing else changes: an earlier reference stays.
        orvex::ShowError(TranslateText(QStringLiteral("Referenzkennlinie kann nicht gelesen werden: ")) + file +
                             QStringLiteral("<BR>") + why,
                         0, true);
        return false;
    }
    ref->file = file;
    reference_ = std::make_unique<TReference>(std::move(*ref));
    judgedKey_.clear();
    if (remember) IniWriteString(P, QStringLiteral("Referenzdatei"), file);
    WriteLog(QStringLiteral("Info"), QStringLiteral("Referenzkennlinie: ") + file);
    updateReferenceSeries();
    judgeCharacteristic();
    return true;
}

void TFoOrvex::RemoveReference()
{
    reference_.reset();
    IniWriteString(P, QStringLiteral("Referenzdatei"), QString());
    updateReferenceSeries();
    judgeCharacteristic();
}

void TFoOrvex::ReferenzLadenClick()
{
    if (ProgramEndRequested) return;
    const QString file = QFileDialog::getOpenFileName(this, TranslateText(QStringLiteral("Referenzkennlinie laden …")),
                                                      Startup().Datapath, QStringLiteral("CRV (*.crv *.CRV)"));
    if (!file.isEmpty()) LoadReference(file, true);
    TakeKeys();
}

// The reference and its band in the display's units, following the ranges; the band is
// the area where a point counts as inside, so it follows the current range's floor too.
void TFoOrvex::updateReferenceSeries()
{
    TChartSeries& line = xyChart->Series(TXyChart::Referenz);
    TChartSeries& band = xyChart->Series(TXyChart::Band);
    refU_.clear();
    refI_.clear();
    bandU_.clear();
    bandI_.clear();
    if (reference_) {
        const TMeasurementState& m = Measurement();
        const double fu = VoltFactor(QString::fromStdString(m.SpannungsEinheit.get()));
        const double fi = AmpereFactor(QString::fromStdString(m.StromEinheit.get()));
        for (std::size_t k = 0; k < reference_->U.size(); ++k) {
            refU_.push_back(reference_->U[k] / fu);
            refI_.push_back(reference_->I[k] / fi);
        }
        for (const auto& [u, i] : ReferenceBandOutlines(*reference_, referenceRule())) {
            bandU_.push_back(u / fu);
            bandI_.push_back(i / fi);
        }
        referenceDrawnFor_ = referenceRuleKey();
    }
    line.x = refU_.data();
    line.y = refI_.data();
    line.count = int(refU_.size());
    band.x = bandU_.data();
    band.y = bandI_.data();
    band.count = int(bandU_.size());
    xyChart->Refresh();
}

// Judges the characteristic on screen; outside points red, the verdict in the top bar.
void TFoOrvex::judgeCharacteristic()
{
    TChartSeries& k = xyChart->Series(TXyChart::Kennlinie);
    if (!reference_) {
        k.colors = nullptr;
        judgedKey_.clear();
        top_->SetVerdict(QString(), "gray");
        return;
    }
    if (referenceRuleKey() != referenceDrawnFor_) updateReferenceSeries();
    // Drawn for every record, judged only when the points changed: a new point arrives
    // far less often than a record.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                            .arg(kennU_.size())
                            .arg(kennU_.empty() ? 0.0 : kennU_.back())
                            .arg(kennI_.empty() ? 0.0 : kennI_.back())
                            .arg(kennU_.empty() ? 0.0 : kennU_.front())
                            .arg(QString::fromStdString(kennEinheitU_ + '/' + kennEinheitI_))
                            .arg(referenceDrawnFor_)
                            .arg(reference_->file)
                            .arg(Options().FarbeKennlinie.rgb());
    if (key != judgedKey_) {
        judgedKey_ = key;
        const TComparison c = Compare(*reference_, kennU_, kennI_, QString::fromStdString(kennEinheitU_),
                                      QString::fromStdString(kennEinheitI_), referenceRule());
        kennColors_.assign(kennU_.size(), Options().FarbeKennlinie.rgb() & 0xFFFFFFu);
        for (std::size_t i = 0; i < c.points.size(); ++i)
            if (c.points[i].judged && !c.points[i].inside) kennColors_[i] = 0xFF0000u;
        const char* colour = c.verdict == TVerdict::Pass ? "#00a000" : c.verdict == TVerdict::Fail ? "#d00000" : "gray";
        const QString reason = VerdictReason(c, true);
        top_->SetVerdict(TranslateText(QStringLiteral("Referenz")) + QStringLiteral(": ") + TranslateText(VerdictText(c.verdict)) +
                             (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + u')'),
                         colour);
    }
    k.colors = kennColors_.empty() ? nullptr : kennColors_.data();
}

// The rule in force: the tolerance, the current range selected now with its floor (a
// share of the range, at least four steps of the scope's resolution) and the points an
// "i.O." needs.
TReferenceRule TFoOrvex::referenceRule() const
{
    const TMeasurementState& m = Measurement();
    TReferenceRule rule;
    rule.tolerancePercent = refTolerance_;
    rule.rangeAmpere = m.StromBereichWert * AmpereFactor(QString::fromStdString(m.StromEinheit.get()));
    rule.minAmpere = ReferenceFloorAmpere(rule.rangeAmpere, refMinPercent_, Scope().Resolution);
    rule.minPoints = refMinPoints_;
    return rule;
}

// What the drawn band depends on besides the reference itself.
QString TFoOrvex::referenceRuleKey() const
{
    const TMeasurementState& m = Measurement();
    return QStringLiteral("%1/%2/%3/%4").arg(QString::fromStdString(m.SpannungsEinheit.get()),
                                             QString::fromStdString(m.StromEinheit.get()))
        .arg(m.StromBereichWert.load())
        .arg(int(Scope().Resolution));
}

// At a save: the side file next to the result files, written with them; without a
// reference an earlier side file of the same name would contradict the new files.
TFileSetMember TFoOrvex::referenceSideFile(const TSeriesSnapshot& points, const QString& stem) const
{
    const QString path = QDir(Startup().Datapath).filePath(stem + QStringLiteral("_ref.txt"));
    if (!reference_) return {path, {}};
    return {path, [this, &points](QByteArray& bytes, QString&) {
                const TComparison c = Compare(*reference_, points, referenceRule());
                bytes = ReferenceReportBytes(*reference_, points, c, Formats().decimalMark);
                return true;
            }};
}

void TFoOrvex::logReferenceComparison(const TSeriesSnapshot& points) const
{
    if (!reference_) return;
    const TComparison c = Compare(*reference_, points, referenceRule());
    WriteLog(QStringLiteral("Info"), ReferenceLogLine(c, Formats().decimalMark));
}

}  // namespace orvex
