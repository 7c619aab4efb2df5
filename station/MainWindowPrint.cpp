// The smaller services around the main chart: printing, the chart layout file and its
// editor, the setup dialog, the clipboard viewer and the "&Kennlinie" box.
#include "MainWindow.h"

#include "ChartEditor.h"
#include "ChartLayout.h"
#include "Config.h"
#include "DisplayLoop.h"
#include "InputDialog.h"
#include "MeasurementState.h"
#include "MessageWindow.h"
#include "Records.h"
#include "Report.h"
#include "SafeFile.h"
#include "SetupDialog.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "TopBar.h"
#include "Translate.h"
#include "XyChart.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace orvex {
namespace {

QString layoutFile() { return Configpath() + QStringLiteral("/xychart.cfg"); }

// Pages to the default printer, or to the PDF file `ORVEX_PRINT_PDF` names (stations
// without a printer, tests). `paint` draws them; false when the printer refuses.
bool printPages(const std::function<bool(QPrinter&)>& paint, QString& error)
{
    const QString pdf = qEnvironmentVariable("ORVEX_PRINT_PDF");
    std::unique_ptr<QPrinter> printer;
    QTemporaryDir scratch;
    if (!pdf.isEmpty()) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(scratch.filePath(QStringLiteral("page.pdf")));
    } else {
        const QPrinterInfo info = QPrinterInfo::defaultPrinter();
        if (info.isNull()) {
            error = TranslateText(QStringLiteral("Kein Drucker eingerichtet"));
            return false;
        }
        printer = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
    }
    if (!paint(*printer)) {
        error = TranslateText(QStringLiteral("Drucker kann nicht drucken: ")) + printer->printerName();
        return false;
    }
    if (pdf.isEmpty()) return true;
    // The page reaches its file by the program's one safe write.
    QFile made(printer->outputFileName());
    if (!made.open(QIODevice::ReadOnly)) {
        error = made.errorString();
        return false;
    }
    QString why;
    if (!SafeWriteFile(pdf, made.readAll(), &why)) {
        error = TranslateText(QStringLiteral("Datei kann nicht geschrieben werden")) + QStringLiteral(": ") + pdf +
                QStringLiteral("<BR>") + why;
        return false;
    }
    return true;
}

// One landscape page with the chart.
bool printChartPage(const TXyChart& chart, QString& error)
{
    return printPages(
        [&chart](QPrinter& printer) {
            printer.setPageOrientation(QPageLayout::Landscape);
            QPainter p;
            if (!p.begin(&printer)) return false;
            const QRectF page(QPointF(0, 0), printer.pageLayout().paintRectPixels(printer.resolution()).size());
            chart.RenderPainter(p, page, printer.resolution() / 96.0);
            return p.end();
        },
        error);
}

}  // namespace

void TFoOrvex::PrintBtnClick()
{
    if (PrintChoice == 1) PrintAktuellesBild();
    else if (PrintChoice == 2) PrintKennlinie();
    else if (PrintChoice == 3) PrintBericht();
    TakeKeys();
}

void TFoOrvex::PrintAktuellesBild() { printChart(false); }
void TFoOrvex::PrintKennlinie() { printChart(true); }

void TFoOrvex::printChart(bool kennlinieOnly)
{
    if (ProgramEndRequested || saving_) return;
    display_->SetAnzeigeLaeuft(false);
    if (!askPrintTitle()) {
        display_->SetAnzeigeLaeuft(true);
        return;
    }
    xyChart->ShowTitle = Options().Titeleingeben;
    // The screen gets its styling and curves back whatever the printer does.
    const auto restore = qScopeGuard([this] { StyleChart(); });
    if (kennlinieOnly) {
        xyChart->Series(TXyChart::XY).active = false;
        xyChart->Series(TXyChart::Grenzen).active = false;
        // The points alone in blue, as in the saved picture.
        hideReference(*xyChart);
    }
    xyChart->ApplyPictureStyle();
    QString error;
    if (!printChartPage(*xyChart, error)) orvex::ShowError(error, 0, true);
}

// The title question of a print, when titles are asked for: the answer is the only
// title line. False when it was cancelled.
bool TFoOrvex::askPrintTitle()
{
    xyChart->TitleLines.clear();
    bool answered = true;
    if (Options().Titeleingeben) {
        QString title = TestTitle;
        answered = EingabeText(TranslateText(QStringLiteral("Titel für diesen Test")), title);
        if (answered) TestTitle = title;
        xyChart->TitleLines << TestTitle;
    }
    top_->setFocus();
    return answered && !ProgramEndRequested;
}

// The report of the points stored now, named as the next save would name its files.
void TFoOrvex::PrintBericht()
{
    if (ProgramEndRequested || saving_ || !askPrintTitle()) return;
    const QString stem = top_->Testheader->text().trimmed() + u'_' + ZeroPad(top_->LfdNr->value(), 4);
    const TReportInput in = ReportInput(StoredSnapshot(), stem);
    QString error;
    if (!printPages([&in](QPrinter& printer) { return PaintReport(in, printer); }, error))
        orvex::ShowError(error, 0, true);
}

// ---- chart layout ----

void TFoOrvex::LoadChartLayout()
{
    // A missing or unsuitable file leaves the built-in chart.
    LoadChartLayoutFile(*xyChart, layoutFile());
    if (!top_->CursorCheck->isChecked()) hideReadout();
}

void TFoOrvex::SaveChartLayout()
{
    // Not reported: the chart keeps its layout for this run.
    SaveChartLayoutFile(*xyChart, layoutFile());
}

void TFoOrvex::Grafikeinstellen1Click()
{
    if (ProgramEndRequested) return;
    TChartEditor editor(*xyChart, this);
    editor.Execute();
    SaveChartLayout();
    TakeKeys();
}

void TFoOrvex::BindSetup(TFoOrvexSetup* setup)
{
    setup_ = setup;
    if (!setup_) return;
    TFoOrvexSetup::Hooks h;
    h.styleChart = [this] { StyleChart(); };
    h.saveChartLayout = [this] { SaveChartLayout(); };
    h.applySetup = [this] { control_.ApplySetup(); };
    h.dataPath = [] { return Startup().Datapath; };
    h.allePunkte = [this] { return options_.AllePunktemalen; };
    h.setAllePunkte = [this](bool on) { options_.AllePunktemalen = on; };
    setup_->SetHooks(std::move(h));
    // Closing the dialog gives the keys back.
    connect(setup_, &QDialog::finished, this, &TFoOrvex::TakeKeys);
}

void TFoOrvex::Setup1Click()
{
    if (ProgramEndRequested || !setup_) return;
    setup_->ShowSetup();
}

// ---- clipboard ----

void TFoOrvex::makeClipboardViewer()
{
    ClipboardViewer = new QPlainTextEdit(this);
    ClipboardViewer->setObjectName(QStringLiteral("ClipboardViewer"));
    ClipboardViewer->setReadOnly(true);
    ClipboardViewer->setFocusPolicy(Qt::NoFocus);  // the keys stay with the main window
    ClipboardViewer->setGeometry(63, 40, 241, 211);
    QFont courier(QStringLiteral("Courier"));
    courier.setStyleHint(QFont::Monospace);
    courier.setPixelSize(13);
    ClipboardViewer->setFont(courier);
    ClipboardViewer->hide();
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this,
            [this] { ClipboardViewer->setPlainText(QApplication::clipboard()->text()); });

    Clipboardpopup = new QMenu(this);
    Clipboardpopup->setObjectName(QStringLiteral("Clipboardpopup"));
    Zwischenablegezeigen1 = Clipboardpopup->addAction(QString(), this, &TFoOrvex::Zwischenablegezeigen1Click);
    Zwischenablagelschen1 = Clipboardpopup->addAction(QString(), this, &TFoOrvex::Zwischenablagelschen1Click);
    auto texts = [this] {
        const QString S = QStringLiteral("Clipboardpopup");
        Zwischenablegezeigen1->setText(TranslateDesign(S, QStringLiteral("Zwischenablege zeigen")));
        Zwischenablagelschen1->setText(TranslateDesign(S, QStringLiteral("Zwischenablage löschen")));
    };
    texts();
    connect(&Translator(), &TTranslator::languageChanged, this, texts);
    for (QWidget* w : {static_cast<QWidget*>(top_->StromMax), static_cast<QWidget*>(top_->SpannungMax),
                       static_cast<QWidget*>(top_->Figures), static_cast<QWidget*>(ClipboardViewer)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& at) {
            if (!ProgramEndRequested) Clipboardpopup->exec(w->mapToGlobal(at));
            TakeKeys();
        });
    }
}

void TFoOrvex::Zwischenablegezeigen1Click()
{
    ClipboardViewer->setPlainText(QApplication::clipboard()->text());
    ClipboardViewer->setVisible(!ClipboardViewer->isVisible());
    ClipboardViewer->raise();
}

void TFoOrvex::Zwischenablagelschen1Click() { QApplication::clipboard()->clear(); }

// ---- the characteristic on and off ----

void TFoOrvex::CheckKennlinieanzeigenClick()
{
    if (ProgramEndRequested) return;
    const bool on = top_->CheckKennlinieanzeigen->isChecked();
    Options().KennlinieAnzeigen = on;
    Measurement().KennlinieAnzeigen = on;
    IniWriteBool(QStringLiteral("Programm"), QStringLiteral("KennlinieAnzeigen"), on);
    TChartSeries& k = xyChart->Series(TXyChart::Kennlinie);
    if (!on) {
        Acquisition().RequestReset();
        k.count = 0;
    }
    k.active = on;
    xyChart->Refresh();
    TakeKeys();
}

}  // namespace orvex
