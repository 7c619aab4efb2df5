// The archive window as the operator uses it: F5 opens it over the main window, the
// filters by text and verdict, sorting by a figure, a series drawn under the live curve
// (seen in the chart's pixels, named in the legend, removed from the chart menu), the
// trend of U(I_K) over twenty series with its mean line, the CSV of the filtered list.
#include "MainWindowFixture.h"

#include "Archive.h"
#include "ArchiveTarget.h"
#include "ArchiveWindow.h"
#include "ChartMenu.h"
#include "ImageCheck.h"
#include "MeasurementState.h"

#include <QComboBox>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>

#include <cmath>

using namespace orvex;
using namespace orvex::testing;

namespace {

// Twenty varistors of one type, U(1 mA) spread around 470 V; every fifth judged n.i.O.
std::vector<double> FillArchive(const QString& file)
{
    TArchive a(file);
    if (!a.open()) qFatal("archive: %s", qPrintable(a.lastError()));
    std::vector<double> uRefs;
    for (int n = 1; n <= 20; ++n) {
        const double uRef = 470 + 6 * std::sin(n * 1.7);
        uRefs.push_back(uRef);
        TArchiveSeries s;
        s.id = NewSeriesId();
        s.station = "ST1";
        s.savedAt = QDateTime(QDate(2026, 11, 1).addDays(n), QTime(9, 0)).toUTC();
        s.test = n <= 10 ? "Charge" : "Muster";
        s.number = n;
        s.title = QStringLiteral("Los %1").arg(n);
        for (double u = 0.6 * uRef; u <= 1.05 * uRef; u += 3) {
            s.U.push_back(u);
            s.I.push_back(1e-3 * std::pow(u / uRef, 30));
        }
        s.figures = ComputeFigures(s.U, s.I, 1e-3, 0);
        s.verdict = n % 5 == 0 ? "n.i.O." : "i.O.";
        s.fingerprint = SeriesFingerprint(s.test, s.number, s.U, s.I);
        if (a.store(s) != TStoreResult::Stored) qFatal("archive: %s", qPrintable(a.lastError()));
    }
    return uRefs;
}

}  // namespace

class ArchiveGuiTest : public QObject {
    Q_OBJECT

private slots:
    void filterSortTrendAndExport()
    {
        QTemporaryDir dir;
        const QString target = orvex::test::FreshArchiveTarget(dir);
        const std::vector<double> uRefs = FillArchive(target);
        TFoArchiv w(target);
        w.show();
        QVERIFY(w.isOpen());
        QCOMPARE(w.Model()->rowCount(), 20);
        QCOMPARE(w.StationFilter->count(), 2);  // all, and the one station
        QCOMPARE(w.StationFilter->itemText(1), QString("ST1"));

        struct Case {
            const char* text;
            int verdict;  // index: all, i.O., n.i.O.
            int rows;
        } cases[] = {{"charge", 0, 10}, {"los 1", 0, 11}, {"", 2, 4}, {"muster", 2, 2}, {"", 0, 20}};
        for (const Case& c : cases) {
            w.TextFilter->setText(c.text);
            w.VerdictFilter->setCurrentIndex(c.verdict);
            QCOMPARE(w.Model()->rowCount(), c.rows);
        }

        // Sorted by U(I_K), ascending: the lowest varistor first.
        w.Table->sortByColumn(TArchiveTableModel::UK, Qt::AscendingOrder);
        QCOMPARE(w.Model()->series(0).number, int(std::min_element(uRefs.begin(), uRefs.end()) - uRefs.begin()) + 1);

        // The trend of U(I_K) over the twenty, in time order, with its mean.
        w.TrendFigure->setCurrentIndex(0);
        w.ShowTrend();
        TChartSeries& dots = w.TrendChart->Series(0);
        TChartSeries& mean = w.TrendChart->Series(1);
        QCOMPARE(dots.count, 20);
        for (int k = 0; k < 20; ++k) QVERIFY(std::fabs(dots.y[k] - uRefs[std::size_t(k)]) < 0.01);
        double sum = 0;
        for (int k = 0; k < 20; ++k) sum += dots.y[k];
        QCOMPARE(mean.count, 2);
        QVERIFY(std::fabs(mean.y[0] - sum / 20) < 1e-9);
        QVERIFY(w.TrendChart->Series(2).y[0] > mean.y[0] && w.TrendChart->Series(3).y[0] < mean.y[0]);
        QTest::qWait(50);
        const QImage trend = w.TrendChart->grab().toImage();
        QVERIFY(pixelsOf(trend, 0, 1, 0) > 50);  // the mean line, green across the plot

        // The filtered list as CSV with the station's separator and decimal mark.
        w.VerdictFilter->setCurrentIndex(2);
        const QString csv = dir.filePath("liste.csv");
        w.SetCsvFormat(u'\t', u',');
        QVERIFY(w.ExportCsv(csv, u'\t', u','));
        const QStringList lines = FromAnsi(TempStation::read(csv)).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QVERIFY(lines[0].startsWith("id\tstation\tsaved_at"));
        QVERIFY(lines[1].split('\t')[8].contains(','));
    }

    void previousSeriesUnderTheLiveCurve()
    {
        QTemporaryDir dir;
        const QString target = orvex::test::FreshArchiveTarget(dir);
        FillArchive(target);
        Window w("Strombereich=6\r\nSpannungsBereich=2\r\n[ARCHIV]\r\n" +
                 QByteArray(orvex::test::OnServer() ? "Datenbank=" : "Datei=") + target.toUtf8() + "\r\n");
        QTest::qWait(50);
        const QImage before = w.main->Chart()->grab().toImage();
        QCOMPARE(pixelsOf(before, 1, 0, 1), 0);  // no magenta yet

        // F5 opens the archive window; the first series drawn under the live curve.
        QTest::keyClick(w.main.get(), Qt::Key_F5);
        auto* archive = w.main->findChild<TFoArchiv*>();
        QVERIFY(archive && archive->isVisible());
        archive->Table->selectRow(0);
        archive->DrawButton->click();
        QTest::qWait(50);
        w.main->Chart()->Refresh();
        auto* legend = w.main->Chart()->findChild<QLabel*>("PreviousLegend");
        QVERIFY(legend && legend->isVisible());
        // The curve's own pixels: the legend (which names it in its colour) blacked out.
        QImage after = w.main->Chart()->grab().toImage();
        QPainter(&after).fillRect(legend->geometry(), Qt::black);
        QVERIFY2(pixelsOf(after, 1, 0, 1) > 100, "the previous characteristic in its colour");
        QVERIFY(legend->text().contains(archive->Model()->series(0).test));

        // Made the reference: its points as a CRV in the archive's folder, named in the INI.
        const TArchiveSeries first = archive->Model()->series(0);
        archive->ReferenceButton->click();
        const QString crv = w.station.dir.path() + "/Archiv/" + first.id + ".crv";
        QVERIFY(QFile::exists(crv));
        QVERIFY(w.ini().contains("Referenzdatei=" + crv + "\r\n"));
        QVERIFY(TempStation::read(crv).contains(QByteArray("COUNT  ") + QByteArray::number(first.pointCount) + "\r\n"));

        // While the high voltage is on, S stops it from the archive window too, also with
        // its text field focused.
        Measurement().SetMessungAktiv(true);
        archive->TextFilter->setFocus();
        QTest::keyClick(archive->TextFilter, Qt::Key_S);
        Measurement().SetMessungAktiv(false);
        QVERIFY(archive->TextFilter->text().isEmpty());  // taken as the stop key ("X" sent), not typed
        QTest::keyClick(archive->TextFilter, Qt::Key_S);  // with the high voltage off it is text
        QCOMPARE(archive->TextFilter->text(), QString("s"));

        // Removed again from the chart menu.
        TChartMenu* menu = w.main->findChild<TChartMenu*>();
        QVERIFY(menu->Vorherige1->isEnabled());
        menu->Vorherige1->actions().front()->trigger();
        w.main->Chart()->Refresh();
        QCOMPARE(pixelsOf(w.main->Chart()->grab().toImage(), 1, 0, 1), 0);
        QVERIFY(!legend->isVisible());
        archive->close();
    }
};

QTEST_MAIN(ArchiveGuiTest)
#include "archive_gui_test.moc"
