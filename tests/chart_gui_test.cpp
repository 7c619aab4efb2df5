// The services around the main chart in the real main window: printing to a PDF page,
// the layout file and the chart editor, the context menu, the "&Kennlinie" box; the
// x-y-t window's axes and keys; the setup dialog's preview, checks and writes.
#include "ChartEditor.h"
#include "ChartLayout.h"
#include "ChartMenu.h"
#include "ImageCheck.h"
#include "MainWindowFixture.h"
#include "MeasurementState.h"
#include "ScopeState.h"
#include "SetupDialog.h"
#include "TextFunctions.h"
#include "XytWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QMessageBox>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>

using namespace orvex;
using namespace orvex::testing;

namespace {

// The printed page as an image (pdftoppm, poppler-utils).
QImage pageOf(const QString& pdf)
{
    QTemporaryDir dir;
    QProcess render;
    render.start("pdftoppm", {"-png", "-r", "40", "-singlefile", pdf, dir.filePath("page")});
    if (!render.waitForFinished(20000) || render.exitCode() != 0) return {};
    return QImage(dir.filePath("page.png"));
}

// A live curve and characteristic points on the chart, within the default ranges.
double curveU[] = {20, 60, 100, 140, 180}, curveI[] = {1, 3, 5, 7, 9};
void putCurves(TXyChart* c)
{
    for (int s : {int(TXyChart::XY), int(TXyChart::Kennlinie)}) {
        TChartSeries& series = c->Series(s);
        series.x = curveU;
        series.y = curveI;
        series.count = 5;
        series.colors = nullptr;
    }
}

}  // namespace

class ChartGuiTest : public QObject {
    Q_OBJECT

private slots:
    void printsTheChosenVariantToPdf()
    {
        Window w("");
        QTemporaryDir out;
        const QString pdf = out.filePath("druck.pdf");
        qputenv("ORVEX_PRINT_PDF", pdf.toLocal8Bit());
        Answers a;
        putCurves(w.main->Chart());

        // Before a choice the button prints nothing, and the display keeps running.
        QTest::keyClick(w.main.get(), Qt::Key_F4);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(w.main->DisplayLoop()->AnzeigeLaeuft());

        // "Kennlinie": only the characteristic points, blue on white, landscape, titled.
        w.main->ChartMenu()->Kennlinie1->trigger();
        a.steps = {Answers::type("Druckprobe")};
        QTest::keyClick(w.main.get(), Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf), 5000);
        QCOMPARE(a.prompts, QStringList({QString::fromUtf8("Titel für diesen Test")}));
        const QImage kennlinie = pageOf(pdf);
        QVERIFY2(!kennlinie.isNull(), "pdftoppm (poppler-utils) is needed");
        QVERIFY(kennlinie.width() > kennlinie.height());
        QVERIFY(pixelsOf(kennlinie, 0, 0, 1) > 0);
        QCOMPARE(pixelsOf(kennlinie, 0, 1, 0), 0);  // the live curve
        QCOMPARE(pixelsOf(kennlinie, 1, 0, 0), 0);  // the limit lines
        w.expectScreenRestored();
        QCOMPARE(w.main->Chart()->TitleLines, QStringList({"Druckprobe"}));

        // "aktuelles Bild" keeps the live curve.
        QFile::remove(pdf);
        w.main->ChartMenu()->aktuellesBild1->trigger();
        a.steps = {Answers::enter};
        QTest::keyClick(w.main.get(), Qt::Key_F4);
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(pdf), 5000);
        QVERIFY(pixelsOf(pageOf(pdf), 0, 1, 0) > 0);

        // A cancelled title prints nothing and the display runs on.
        QFile::remove(pdf);
        a.steps = {Answers::escape};
        QTest::keyClick(w.main.get(), Qt::Key_F4);
        QTest::qWait(300);
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(w.main->DisplayLoop()->AnzeigeLaeuft());
        qunsetenv("ORVEX_PRINT_PDF");
    }

    void layoutFileAndEditor()
    {
        // The file round trip; a file without the three series in order is ignored whole.
        TXyChart chart;
        chart.Series(TXyChart::XY).title = "Messkurve";
        chart.Series(TXyChart::Grenzen).kind = TChartSeries::Kind::Points;
        const QByteArray bytes = ChartLayoutBytes(chart);
        QVERIFY(bytes.startsWith("[Series0]\r\nName=XY\r\nKind=FastLine\r\nTitle=Messkurve\r\n"));
        TXyChart back;
        QVERIFY(ApplyChartLayout(back, bytes));
        QCOMPARE(back.Series(TXyChart::XY).title, QString("Messkurve"));
        QVERIFY(back.Series(TXyChart::Grenzen).kind == TChartSeries::Kind::Points);
        for (const QByteArray& bad : {QByteArray(), QByteArray(bytes).replace("Name=XY", "Name=Grenzen"),
                                      QByteArray(bytes).replace("Kind=Points", "Kind=Torte"),
                                      QByteArray(bytes).left(bytes.indexOf("[Series2]"))}) {
            TXyChart untouched;
            QVERIFY(!ApplyChartLayout(untouched, bad));
            QCOMPARE(untouched.Series(TXyChart::XY).title, QString("XY-Werte"));
            QVERIFY(untouched.Series(TXyChart::Grenzen).kind == TChartSeries::Kind::FastLine);
        }

        // A series renamed in the editor survives a restart; the editor cannot delete one.
        QString config;
        {
            Window w("");
            config = w.station.config;
            QTimer::singleShot(200, [] {
                auto* editor = qobject_cast<TChartEditor*>(QApplication::activeModalWidget());
                QVERIFY(editor);
                QLineEdit* title = editor->findChild<QLineEdit*>("Title2");
                title->setText("Punkte der Kennlinie");
                editor->accept();
            });
            w.main->Grafikeinstellen1Click();
            QVERIFY(QFile::exists(config + "/xychart.cfg"));
            QVERIFY(TempStation::read(config + "/xychart.cfg").contains("Title=Punkte der Kennlinie\r\n"));
            // The layout is read back by the next window over the same folder.
            TFoOrvex again;
            QCOMPARE(again.Chart()->Series(TXyChart::Kennlinie).title, QString("Punkte der Kennlinie"));
            QCOMPARE(again.Chart()->SeriesCount(), w.main->Chart()->SeriesCount());  // none deleted
        }
    }

    void menusReadoutsAndTheCharacteristicBox()
    {
        Window w("KennlinieAnzeigen=true\r\n");
        Answers a;
        // A right-click on the chart opens the context menu.
        TXyChart* chart = w.main->Chart();
        QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(100, 100), chart->mapToGlobal(QPoint(100, 100)));
        QTimer::singleShot(200, [&w] {
            QVERIFY(w.main->ChartMenu()->isVisible());
            w.main->ChartMenu()->close();
        });
        QApplication::sendEvent(chart, &menu);
        QTest::qWait(300);

        // Unticking "&Kennlinie" empties the store at once: a save writes COUNT 0.
        QCheckBox* box = w.main->TopBar()->CheckKennlinieanzeigen;
        QVERIFY(box->isChecked());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
        QVERIFY(!box->isChecked());
        QVERIFY(!Options().KennlinieAnzeigen && !Measurement().KennlinieAnzeigen);
        QVERIFY(w.ini().contains("KennlinieAnzeigen=false\r\n"));
        w.main->TopBar()->Testheader->setText("Leer");
        a.steps = {Answers::enter};
        w.save();
        QVERIFY(w.file("Leer_0001.crv").contains("COUNT  0\r\n\r\nBEGIN\r\n\r\n\r\nEND\r\n"));
        QVERIFY(!QFile::exists(w.data + "/Leer_0001.jpg"));  // no characteristic picture while it is off
    }

    void xytAxes()
    {
        struct Case {
            const char* what;
            double rangeI, rangeU, durationMs;
            bool ac, negative;
            double leftMin, leftMax, rightMin, rightMax;
            int leftDecimals, rightDecimals;
            double timeIncrement;
            const char* prefix;
        };
        const Case cases[] = {
            {"10 uA, 5 kV", 10, 5, 11, false, false, 0, 10, 0, 5, 1, 1, 1, ""},
            {"20 uA", 20, 5, 11, false, false, 0, 20, 0, 5, 0, 1, 1, ""},
            {"AC", 50, 2, 21, true, false, -50.5, 50.5, -2.02, 2.02, 0, 1, 2, ""},
            {"element 1 -", 10, 500, 11, false, true, 0, 10, 0, 500, 1, 0, 1, "-"},
        };
        for (const Case& c : cases) {
            const auto record = std::make_unique<TSample>();
            TSample& R = *record;
            R.BereichI = c.rangeI;
            R.BereichU = c.rangeU;
            R.DauerMs = c.durationMs;
            R.EinheitI = "mA";
            R.EinheitU = "kV";
            const TXytAxes a = XytAxes(R, c.ac, c.negative);
            QVERIFY2(qFuzzyCompare(a.left.minimum + 1000, c.leftMin + 1000) && qFuzzyCompare(a.left.maximum, c.leftMax), c.what);
            QVERIFY2(qFuzzyCompare(a.right.minimum + 1000, c.rightMin + 1000) && qFuzzyCompare(a.right.maximum, c.rightMax), c.what);
            QVERIFY2(qFuzzyCompare(a.left.increment, c.rangeI / 10) && qFuzzyCompare(a.right.increment, c.rangeU / 10), c.what);
            QVERIFY2(a.left.decimals == c.leftDecimals && a.right.decimals == c.rightDecimals, c.what);
            QVERIFY2(a.left.prefix == c.prefix && a.right.prefix == c.prefix, c.what);
            QVERIFY2(a.bottom.maximum == c.durationMs && a.bottom.increment == c.timeIncrement, c.what);
            QVERIFY2(a.left.title == "mA" && a.right.title == "kV", c.what);
        }
    }

    void xytWindowKeys()
    {
        TFoXYT xyt;
        xyt.show();
        QVERIFY(QTest::qWaitForWindowExposed(&xyt));
        int forwarded = 0;
        connect(&xyt, &TFoXYT::keyForMain, [&forwarded](QKeyEvent* e) { forwarded += e->key() == Qt::Key_S; });
        QTest::keyClick(&xyt, Qt::Key_S);  // the main window's key: S still stops the high voltage
        QCOMPARE(forwarded, 1);
        QTest::keyClick(&xyt, Qt::Key_Escape);
        QVERIFY(!xyt.isVisible());
    }

    void setupDialog()
    {
        Window w("FarbeGrid=1193046\r\n");  // a colour the boxes do not offer
        TFoOrvexSetup setup;
        int styled = 0;
        TFoOrvexSetup::Hooks h;
        h.styleChart = [&styled] { ++styled; };
        bool applied = false;
        h.applySetup = [&applied] { applied = true; };
        setup.SetHooks(h);
        Scope().SampleFreqMax = 50e6;
        Scope().SamplefreqDC = 126903.55;
        setup.ShowSetup();
        QCOMPARE(styled, 0);  // filling the controls restyles nothing
        QCOMPARE(setup.EditSamplefreqDC->currentText(), QString("126904"));
        QCOMPARE(setup.EditFarbeGrid->Color(), ColorFromInt(1193046));

        // Saving without changes leaves every colour key as it was.
        auto colourLines = [&w] {
            QStringList l;
            for (const QString& line : w.ini().split("\r\n"))
                if (line.startsWith("Farbe", Qt::CaseInsensitive)) l << line.toLower();
            l.sort();
            return l;
        };
        const QStringList before = colourLines();
        QVERIFY(setup.SaveSettings());
        QCOMPARE(colourLines(), before);

        // The slider: 200 gives 56 at once, with the preview masked; 0 does not wrap.
        setup.FormShow();
        setup.Edithelligkeit->setValue(200);
        QCOMPARE(Options().HelligkeitMaximal, 56);
        QVERIFY(styled > 0);
        const QColor rising = setup.EDITFarbeDCansteigend->Color();
        QCOMPARE(setup.Panel1->property("colour").value<QColor>().rgb() & 0xFFFFFF, rising.rgb() & 0xC8C8C8);
        setup.Edithelligkeit->setValue(0);
        QCOMPARE(Options().HelligkeitMaximal, 255);

        // A bad frequency: nothing changes, nothing is written, the dialog stays.
        const QString ini = w.ini();
        const double dc = Scope().SamplefreqDC;
        for (const char* bad : {"4e5", "abc", "0", "60000000"}) {
            setup.EditSamplefreqDC->setCurrentText("400000");
            setup.EditSamplefreqAC->setCurrentText(bad);
            QString error;
            QVERIFY2(!setup.SaveSettings(&error), bad);
            QVERIFY(error.contains(bad));
            QCOMPARE(Scope().SamplefreqDC.load(), dc);
        }
        QCOMPARE(w.ini(), ini);
        QTimer::singleShot(200, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) box->accept();
        });
        setup.CloseBtnClick();
        QVERIFY(setup.isVisible() && !applied);

        // 400000 saved: written, taken into the scope settings, the scope set up anew;
        // the report switched off with it.
        setup.EditSamplefreqAC->setCurrentText("127000");
        QVERIFY(setup.checkPDFBericht->isChecked());
        setup.checkPDFBericht->setChecked(false);
        QTest::keyClick(setup.EditSamplefreqDC, Qt::Key_End);  // End saves, also from an edit field
        QVERIFY(!setup.isVisible() && applied);
        QVERIFY(w.ini().contains("SamplefreqDC=400000\r\n"));
        QCOMPARE(Scope().SamplefreqDC.load(), 400000.0);
        QVERIFY(w.ini().contains("PDFBericht=" + BoolToText(false) + "\r\n"));
        QVERIFY(!Options().PDFBericht);
        Options().PDFBericht = true;

        // Esc: the chart keeps a new colour for this run, the file keeps the old one.
        setup.ShowSetup();
        setup.EDITFarbeDCansteigend->setCurrentIndex(setup.EDITFarbeDCansteigend->findData(QColor(Qt::magenta)));
        QCOMPARE(Options().FarbeDCansteigend, QColor(Qt::magenta));
        QTest::keyClick(&setup, Qt::Key_Escape);
        QVERIFY(!setup.isVisible());
        QVERIFY(!w.ini().contains(QString("FarbeDCansteigend=%1\r\n").arg(ColorToInt(Qt::magenta))));
    }
};

QTEST_MAIN(ChartGuiTest)
#include "chart_gui_test.moc"
