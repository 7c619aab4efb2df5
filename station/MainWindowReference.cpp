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

// The reference and its band in the display's units, following the ranges.
void TFoOrvex::updateReferenceSeries()
{
    TChartSeries& line = xyChart->Series(TXyChart::Referenz);
    TChartSeries& band = xyChart->Series(TXyChart::Band);
    refU_.clear();
    refI_.clear();
    bandLo_.clear();
    bandHi_.clear();
    if (reference_) {
        const TMeasurementState& m = Measurement();
        const double fu = VoltFactor(QString::fromStdString(m.SpannungsEinheit.get()));
        const double fi = AmpereFactor(QString::fromStdString(m.StromEinheit.get()));
        const double share = refTolerance_ / 100.0;
        for (std::size_t k = 0; k < reference_->U.size(); ++k) {
            const double u = reference_->U[k] / fu;
            refU_.push_back(u);
            refI_.push_back(reference_->I[k] / fi);
            bandLo_.push_back(u * (1 - share));
            bandHi_.push_back(u * (1 + share));
        }
        referenceUnits_ = QString::fromStdString(m.SpannungsEinheit.get()) + u'/' + QString::fromStdString(m.StromEinheit.get());
    }
    line.x = refU_.data();
    line.y = refI_.data();
    line.count = int(refU_.size());
    band.x = bandLo_.data();
    band.x2 = bandHi_.data();
    band.y = refI_.data();
    band.count = int(refI_.size());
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
    const TMeasurementState& m = Measurement();
    const QString units = QString::fromStdString(m.SpannungsEinheit.get()) + u'/' + QString::fromStdString(m.StromEinheit.get());
    if (units != referenceUnits_) updateReferenceSeries();
    // Drawn for every record, judged only when the points changed: a new point arrives
    // far less often than a record.
    const double minAmpere = referenceMinAmpere();
    const QString key = QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
                            .arg(kennU_.size())
                            .arg(kennU_.empty() ? 0.0 : kennU_.back())
                            .arg(kennI_.empty() ? 0.0 : kennI_.back())
                            .arg(kennU_.empty() ? 0.0 : kennU_.front())
                            .arg(QString::fromStdString(kennEinheitU_ + '/' + kennEinheitI_))
                            .arg(minAmpere)
                            .arg(reference_->file)
                            .arg(Options().FarbeKennlinie.rgb());
    if (key != judgedKey_) {
        judgedKey_ = key;
        const TComparison c = Compare(*reference_, kennU_, kennI_, QString::fromStdString(kennEinheitU_),
                                      QString::fromStdString(kennEinheitI_), refTolerance_, minAmpere);
        kennColors_.assign(kennU_.size(), Options().FarbeKennlinie.rgb() & 0xFFFFFFu);
        for (std::size_t i = 0; i < c.points.size(); ++i)
            if (c.points[i].judged && !c.points[i].inside) kennColors_[i] = 0xFF0000u;
        const char* colour = c.verdict == TVerdict::Pass ? "#00a000" : c.verdict == TVerdict::Fail ? "#d00000" : "gray";
        top_->SetVerdict(TranslateText(QStringLiteral("Referenz")) + QStringLiteral(": ") + TranslateText(VerdictText(c.verdict)),
                         colour);
    }
    k.colors = kennColors_.empty() ? nullptr : kennColors_.data();
}

double TFoOrvex::referenceMinAmpere() const
{
    const TMeasurementState& m = Measurement();
    return m.StromBereichWert * AmpereFactor(QString::fromStdString(m.StromEinheit.get())) * refMinPercent_ / 100.0;
}

// At a save: the side file next to the result files, written with them; without a
// reference an earlier side file of the same name would contradict the new files.
TFileSetMember TFoOrvex::referenceSideFile(const TSeriesSnapshot& points, const QString& stem) const
{
    const QString path = QDir(Startup().Datapath).filePath(stem + QStringLiteral("_ref.txt"));
    if (!reference_) return {path, {}};
    return {path, [this, &points](QByteArray& bytes, QString&) {
                const TComparison c = Compare(*reference_, points, refTolerance_, referenceMinAmpere());
                bytes = ReferenceReportBytes(*reference_, points, c, refTolerance_, Formats().decimalMark);
                return true;
            }};
}

void TFoOrvex::logReferenceComparison(const TSeriesSnapshot& points) const
{
    if (!reference_) return;
    const TComparison c = Compare(*reference_, points, refTolerance_, referenceMinAmpere());
    WriteLog(QStringLiteral("Info"), ReferenceLogLine(c, Formats().decimalMark));
}

}  // namespace orvex
