// One save of 10,000 characteristic points with all five files (spreadsheet, CRV,
// CSV, the two 1024 x 768 pictures), through the safe write, against the same bytes
// put down by plain writes with no flush, check or rename; and the same save as the
// operator's save button runs it in the main window (its snapshot of the store, busy
// windows, the pictures rendered from its own chart), which should cost no more than
// half as much again as the bare save.
//   build/orvex-bench --benchmark_filter=Save
#include "ResultFiles.h"
#include "SaveJob.h"
#include "MainWindow.h"
#include "MeasurementState.h"
#include "MessageWindow.h"
#include "Records.h"
#include "SettingsModel.h"
#include "Startup.h"
#include "TempStation.h"
#include "TopBar.h"
#include "XyChart.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QSpinBox>

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace orvex;

struct SaveFixture {
    TSaveJob job;
    TXyChart chart;
    QTemporaryDir dir;

    SaveFixture()
    {
        job = TenThousandPointSave(dir.path());
        chart.Bottom() = {-0.02, 1.02, 0.1, "kV", Qt::black, 1, {}, true};
        chart.Left() = {-0.02, 1.02, 0.1, "mA", Qt::black, 1, {}, true};
        TChartSeries& k = chart.Series(TXyChart::Kennlinie);
        k.x = job.points.U.data();
        k.y = job.points.I.data();
        k.count = int(job.points.U.size());
        chart.ApplyPictureStyle();
    }
    QImage picture()
    {
        QImage image(1024, 768, QImage::Format_RGB32);
        chart.RenderImage(image);
        return image;
    }
};

void BM_SaveTenThousandPoints(benchmark::State& state)
{
    SaveFixture f;
    TSaveHooks hooks;
    hooks.renderPicture = [&f](TPicture) { return f.picture(); };
    for (auto _ : state) {
        const TSaveOutcome out = WriteResultFiles(f.job, hooks);
        if (!out.complete) state.SkipWithError(out.error.toUtf8().constData());
    }
}

void BM_SavePlainWritesReference(benchmark::State& state)
{
    SaveFixture f;
    auto put = [&f](const char* name, const QByteArray& bytes) {
        QFile file(f.dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
    };
    for (auto _ : state) {
        put("p.xls", XlsBytes(f.job.points, 4, u','));
        put("p.crv", CrvBytes(f.job.points, {}, QDate::currentDate(), u','));
        put("p.csv", CsvBytes(f.job.points, u';', u','));
        put("p.jpg", JpegBytes(f.picture()));
        put("pxy.jpg", JpegBytes(f.picture()));
    }
}

// The save button of the real main window, 10,000 points in the store, replacing the
// same set every time as the bare save does. No question is asked: the test name is
// set, no title is asked for, and the overwrite question is switched off.
void BM_SaveInTheMainWindow(benchmark::State& state)
{
    TempStation station("[PROGRAMM]\r\nTiteleingeben=0\r\nDateiAutomatik=1\r\nFragenBeim\xDC" "berschreiben=0\r\n"
                        "LetzterVersuchsPfad=\r\n");
    Startup().Datapath = station.dir.path() + "/Data";
    Options() = LoadMeasurementSettings();
    TFoMsg messages;
    SetFoMsg(&messages);
    Measurement().SpannungsEinheit.set("kV");
    Measurement().StromEinheit.set("\xC2\xB5" "A");
    {
        TFoOrvex main;
        main.resize(1024, 740);
        main.show();
        TKennpunkte& k = Acquisition().Kennpunkte;
        int j = -1;
        for (int n = 0; n < kMaxKennpunkte; ++n)
            j = k.Add(j, 0.47 * n / kMaxKennpunkte, 0.9 * std::pow(double(n) / kMaxKennpunkte, 30), n, "kV",
                      "\xC2\xB5" "A");
        Acquisition().KennpunktIndex = j;
        Acquisition().ResetRequested = false;
        main.TopBar()->Testheader->setText("Probe");
        QCoreApplication::processEvents();
        for (auto _ : state) {
            main.TopBar()->LfdNr->setValue(1);
            main.SpeichernbtnClick();
            // A completed save advances the number.
            if (main.TopBar()->LfdNr->value() != 2) state.SkipWithError("the save did not complete");
        }
    }
    SetFoMsg(nullptr);
}

}  // namespace

BENCHMARK(BM_SaveInTheMainWindow)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTenThousandPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlainWritesReference)->Unit(benchmark::kMillisecond);
