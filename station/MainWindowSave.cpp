// The main window's save: the name and title questions, one snapshot of the
// characteristic, the result files with their busy window and pictures, the running
// number; and the choice of the data folder.
#include "MainWindow.h"

#include "Ansi.h"
#include "BusyWindow.h"
#include "FileSet.h"
#include "Figures.h"
#include "Config.h"
#include "DisplayLoop.h"
#include "Export.h"
#include "InputDialog.h"
#include "Log.h"
#include "MeasurementState.h"
#include "MessageWindow.h"
#include "Records.h"
#include "ResultFiles.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "TopBar.h"
#include "Translate.h"
#include "XyChart.h"

#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QProgressDialog>
#include <QScopeGuard>
#include <QSpinBox>

#include <memory>

namespace orvex {
namespace {
const QString P = QStringLiteral("Programm");
}

void TFoOrvex::SpeichernbtnClick()
{
    if (ProgramEndRequested || saving_) return;
    saving_ = true;
    EingabeAktiv = true;
    const auto done = qScopeGuard([this] {
        saving_ = false;
        EingabeAktiv = false;
        TakeKeys();
    });

    QString name = top_->Testheader->text().trimmed();
    bool answered = true;
    if (name.isEmpty()) {
        answered = EingabeText(TranslateText(QStringLiteral("Dateiname für diesen Test")), name);
        name = name.trimmed();
    }
    top_->Testheader->setText(name);
    top_->setFocus();
    if (!answered || ProgramEndRequested) return;
    // The name becomes a file name in the data folder and nothing else.
    if (!SafeNamePart(name)) {
        orvex::ShowError(TranslateText(QStringLiteral("Ungültiger Dateiname")) + QStringLiteral(": \"") + name +
                             QStringLiteral("\"<BR>") +
                             TranslateText(QStringLiteral("Ein Dateiname enthält kein \"/\" und kein \"\\\".")),
                         0, true);
        return;
    }
    TestFileName = name + u'_' + ZeroPad(top_->LfdNr->value(), 4);

    xyChart->TitleLines.clear();
    const TMeasurementOptions& o = Options();
    if (o.Titeleingeben) {
        QString title = TestTitle;
        const bool ok = EingabeText(TranslateText(QStringLiteral("Titel für diesen Test")), title);
        if (ok) TestTitle = title;
        xyChart->TitleLines << TranslateText(QStringLiteral("Test  : ")) + TestTitle
                            << TranslateText(QStringLiteral("Datei : ")) + TestFileName;
        if (!ok || ProgramEndRequested) return;
    } else {
        xyChart->TitleLines << TranslateText(QStringLiteral("Test : ")) + TestFileName;
    }

    // One copy of the store, taken after the last question: every file shows the same points.
    TSaveJob job;
    const int index = Acquisition().StoredIndex();
    {
        // The snapshot up to the point noted as saved (StoredPoints() with its index kept).
        TKennpunkte::Snapshot s = Acquisition().Kennpunkte.Copy(index + 1);
        job.points.U = std::move(s.U);
        job.points.I = std::move(s.I);
        job.points.EinheitU = QString::fromStdString(s.EinheitU);
        job.points.EinheitI = QString::fromStdString(s.EinheitI);
        // Nothing stored yet in this run: the units of the ranges in force.
        if (job.points.EinheitU.isEmpty()) job.points.EinheitU = QString::fromStdString(Measurement().SpannungsEinheit.get());
        if (job.points.EinheitI.isEmpty()) job.points.EinheitI = QString::fromStdString(Measurement().StromEinheit.get());
    }
    job.folder = Startup().Datapath;
    job.stem = TestFileName;
    job.title = TestTitle;
    job.decimalMark = Formats().decimalMark;
    job.separator = Startup().CsvSeparator;
    job.csvExtension = Startup().CsvExtension;
    job.decimals = Startup().DefaultNKStellen;
    job.xls = o.SpeichernalsXLS;
    job.crv = o.SpeichernalsCRV;
    job.csv = o.SpeichernalsCSV;
    job.kennlinieJpg = o.SpeichernalsJpg && o.KennlinieAnzeigen;
    job.lastPicture = o.SpeichernletztesBild;
    job.askOverwrite = options_.FragenBeimUeberschreiben;
    TFileSetMember side = referenceSideFile(job.points, TestFileName);
    // One computation for the log line, the side file and the archive.
    const TFigures seriesFigures = figuresOf(job.points);
    const QString figures = figuresLine(seriesFigures);
    if (side.produce)
        side.produce = [inner = side.produce, &figures](QByteArray& bytes, QString& error) {
            if (!inner(bytes, error)) return false;
            bytes += JoinAnsiLines({figures});
            return true;
        };
    job.further.push_back(side);
    if (o.PDFBericht) job.further.push_back(reportMember(job.points, TestFileName, seriesFigures));

    std::unique_ptr<QProgressDialog> progress;
    TSaveHooks hooks;
    hooks.confirmOverwrite = [](const QStringList& existing) { return ConfirmOverwrite(existing); };
    // One busy window for the whole save, closed at its end (closing and reopening it
    // between the files cost a repaint each time). The display pauses from the first
    // picture on and runs again as it did before.
    bool paused = false, wasRunning = true;
    hooks.showBusy = [](const QString& text) { ShowBusy(text, 5); };
    hooks.xlsProgress = [&](int rows, int all) {
        if (rows >= all) {
            progress.reset();
            return;
        }
        if (!progress) {
            progress = std::make_unique<QProgressDialog>(this);
            progress->setWindowTitle(QStringLiteral("Orvex XLS-Export"));
            progress->setCancelButton(nullptr);
            progress->setMinimumDuration(500);
            progress->setRange(0, all);
        }
        progress->setValue(rows);
    };
    hooks.pauseDisplay = [&](TPicture) {
        if (!paused) wasRunning = display_->AnzeigeLaeuft();
        paused = true;
        display_->SetAnzeigeLaeuft(false);
    };
    hooks.renderPicture = [this, &job](TPicture which) { return SavePicture(which, job.points); };
    TSaveOutcome out;
    {
        const auto restore = qScopeGuard([&] {
            HideBusy();
            if (paused) display_->SetAnzeigeLaeuft(wasRunning);
        });
        out = WriteResultFiles(job, hooks);
    }
    for (const QString& path : out.written) WriteLog(QStringLiteral("Info"), QStringLiteral("Gespeichert: ") + path);
    if (!out.complete) {
        if (!out.error.isEmpty()) {
            WriteLog(QStringLiteral("Error"), out.error);
            orvex::ShowError(out.error, 0, true);
        }
        return;
    }

    logReferenceComparison(job.points);
    WriteLog(QStringLiteral("Info"), job.stem + QStringLiteral(": ") + figures);
    if (!out.written.isEmpty()) archiveSave(job, seriesFigures);
    top_->ShowSaved(TestFileName);
    savedSeries_ = series_;
    savedIndex_ = index;
    if (o.DateiAutomatik) top_->LfdNr->setValue(std::min(top_->LfdNr->value() + 1, top_->LfdNr->maximum()));
    TIniBatch once;  // both keys in one write of the configuration
    IniWriteString(P, QStringLiteral("LetzterVersuchsPfad"), top_->Testpfad->text().trimmed() + u'/' + name);
    IniWriteInteger(P, QStringLiteral("LetzteVersuchsNr"), top_->LfdNr->value());
}

// The picture of a save, 1024 x 768 in the picture styling with the title lines; the
// characteristic picture shows the saved points alone (the limit lines stay).
QImage TFoOrvex::SavePicture(TPicture which, const TSeriesSnapshot& points)
{
    const bool kennlinie = which == TPicture::Kennlinie;
    ShowBusy(TranslateText(kennlinie ? QStringLiteral("Speichere Kennlinie als JPG")
                                     : QStringLiteral("Speichere letztes Bild als JPG")),
             5);
    if (!pictureChart_) {
        pictureChart_ = new TXyChart(this);
        pictureChart_->hide();
    }
    TXyChart& c = *pictureChart_;
    c.SetSeriesCount(xyChart->SeriesCount());
    for (int i = 0; i < xyChart->SeriesCount(); ++i) c.Series(i) = xyChart->Series(i);
    c.Bottom() = xyChart->Bottom();
    c.Left() = xyChart->Left();
    c.Right() = xyChart->Right();
    c.BackWall = xyChart->BackWall;
    c.PanelColor = xyChart->PanelColor;
    c.GridColor = xyChart->GridColor;
    c.AxisColor = xyChart->AxisColor;
    c.TitleColor = xyChart->TitleColor;
    c.TitleLines = xyChart->TitleLines;
    c.ShowTitle = true;
    if (kennlinie) {
        c.Series(TXyChart::XY).active = false;
        // Drawn on the axes of the ranges in force: the stored units say where.
        pictureU_ = points.U;
        pictureI_ = points.I;
        const TMeasurementState& m = Measurement();
        ConvertUnits(pictureU_, pictureI_, points.EinheitU, points.EinheitI,
                     QString::fromStdString(m.SpannungsEinheit.get()), QString::fromStdString(m.StromEinheit.get()));
        TChartSeries& k = c.Series(TXyChart::Kennlinie);
        k.x = pictureU_.data();
        k.y = pictureI_.data();
        k.count = int(pictureU_.size());
        k.active = true;
    }
    c.ApplyPictureStyle(!kennlinie);
    // The result pictures are the same with or without a reference characteristic.
    hideReference(c);
    QImage image(1024, 768, QImage::Format_RGB32);
    c.RenderImage(image);
    return image;
}

bool TFoOrvex::ConfirmOverwrite(const QStringList& existing)
{
    // The names are shown as they stand: the question is mark-up.
    QString list;
    for (const QString& path : existing) list += AsWritten(QDir::toNativeSeparators(path)) + QStringLiteral("<BR>");
    if (existing.size() == 1)
        return AchtungJaNein(TranslateText(QStringLiteral("Die Datei ")) + list.chopped(4) +
                             TranslateText(QStringLiteral("<BR>existiert bereits. Überschreiben ?")));
    return AchtungJaNein(TranslateText(QStringLiteral("Diese Dateien existieren bereits:")) + QStringLiteral("<BR>") + list +
                         TranslateText(QStringLiteral("Alle überschreiben ?")));
}

void TFoOrvex::TestpfadButtonClick()
{
    if (ProgramEndRequested) return;
    const QString chosen = QFileDialog::getExistingDirectory(
        this, TranslateText(QStringLiteral("Auswahl Pfad für Datenablage")), Startup().Datapath);
    // A cancelled dialog changes nothing.
    if (!chosen.isEmpty() && TestpfadAfterDialog(chosen)) top_->Testpfad->setText(NormalisedFolder(chosen));
    TakeKeys();
}

bool TFoOrvex::TestpfadAfterDialog(const QString& chosen)
{
    if (!QFileInfo(chosen).isDir()) {
        orvex::ShowError(TranslateText(QStringLiteral("Pfad ")) + chosen + TranslateText(QStringLiteral(" konnte nicht erstellt werden")),
                         0, false);
        return false;
    }
    Startup().Datapath = NormalisedFolder(chosen);
    IniWriteString(QStringLiteral("PATH"), QStringLiteral("Datapath"), Startup().Datapath);
    // The field still shows the folder before the choice here.
    IniWriteString(P, QStringLiteral("LetzterVersuchsPfad"),
                   top_->Testpfad->text().trimmed() + u'/' + top_->Testheader->text());
    IniWriteInteger(P, QStringLiteral("LetzteVersuchsNr"), top_->LfdNr->value());
    return true;
}

}  // namespace orvex
