// One save of 10,000 characteristic points with all five files (spreadsheet, CRV,
// CSV, the two 1024 x 768 pictures), through the safe write, against the same bytes
// put down by plain writes with no flush, check or rename.
//   build/orvex-bench --benchmark_filter=Save
#include "ResultFiles.h"
#include "SaveJob.h"
#include "Records.h"
#include "XyChart.h"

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

}  // namespace

BENCHMARK(BM_SaveTenThousandPoints)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SavePlainWritesReference)->Unit(benchmark::kMillisecond);
