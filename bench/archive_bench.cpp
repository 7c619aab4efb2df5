// The archive on its real code paths, each beside a baseline of the same run:
//  - a save of 10,000 points with the archive (SQLite, WAL, synchronous=FULL) against
//    the same save without it (and, as the counter with_archive_x, against its own
//    file part timed in the same iterations);
//  - list with a text filter and the trend of U(I_K) over 100,000 series, against a
//    full list of the same rows;
//  - the archive window's first page over 100,000 series;
//  - import of 1,000 CRV files against only reading and parsing them.
//   build/orvex-bench --benchmark_filter='Save|Archive'
#include "Archive.h"
#include "ArchiveImport.h"
#include "ArchiveTableModel.h"
#include "ArchiveText.h"
#include "ArchiveWriter.h"
#include "Records.h"
#include "ResultFiles.h"
#include "SaveJob.h"

#include <chrono>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

using namespace orvex;

TArchiveSeries Varistor(int n, int points)
{
    TArchiveSeries s;
    s.id = NewSeriesId();
    s.station = QStringLiteral("ST%1").arg(n % 4);
    s.savedAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0), Qt::UTC).addSecs(qint64(n) * 300);
    s.test = QStringLiteral("Charge%1").arg(n / 100);
    s.number = n % 100;
    s.title = QStringLiteral("Los %1").arg(n);
    s.element = QStringLiteral("1 +");
    const double uRef = 470 + 5 * std::sin(n);
    for (int k = 0; k < points; ++k) {
        const double u = uRef * (0.6 + 0.45 * k / points);
        s.U.push_back(u);
        s.I.push_back(1e-3 * std::pow(u / uRef, 30));
    }
    s.figures = ComputeFigures(s.U, s.I, 1e-3, 0);
    s.verdict = n % 7 ? QStringLiteral("i.O.") : QStringLiteral("n.i.O.");
    s.fingerprint = SeriesFingerprint(s.test, s.number, s.U, s.I);
    return s;
}

// 100,000 series of 20 points each, made once per run.
struct BigArchive {
    QTemporaryDir dir;
    QString file = dir.filePath("orvex-archiv.sqlite");
    BigArchive()
    {
        TArchive a(file);
        a.open();
        std::vector<TArchiveSeries> batch;
        for (int n = 0; n < 100000; ++n) {
            batch.push_back(Varistor(n, 20));
            if (batch.size() == 5000) {
                a.storeAll(batch);
                batch.clear();
            }
        }
    }
    static BigArchive& get()
    {
        static BigArchive b;
        return b;
    }
};

void BM_SaveTenThousandPointsWithArchive(benchmark::State& state)
{
    QTemporaryDir dir;
    TSaveJob job = TenThousandPointSave(dir.path());
    job.kennlinieJpg = job.lastPicture = false;  // the pictures: see BM_SaveTenThousandPoints
    TArchiveDelivery archive(dir.filePath("Archiv/orvex-archiv.sqlite"), dir.filePath("Archiv/orvex-archiv-ausgang.sqlite"));
    // The two parts timed in the same iteration as well: the machine's drift between
    // two benchmarks (other guests, the disk) does not enter their ratio.
    std::chrono::steady_clock::duration files{}, archived{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const TSaveOutcome out = WriteResultFiles(job, {});
        const auto t1 = std::chrono::steady_clock::now();
        // What the save hands to the archive thread, and what that thread does with it.
        TArchiveSeries s;
        s.id = NewSeriesId();
        s.savedAt = QDateTime::currentDateTimeUtc();
        s.test = "Probe";
        s.number = 1;
        for (double u : job.points.U) s.U.push_back(u * 1000);
        for (double i : job.points.I) s.I.push_back(i * 1e-6);
        s.figures = ComputeFigures(job.points, 1e-3, 1e-8);
        s.fingerprint = SeriesFingerprint(s.test, s.number, s.U, s.I);
        if (!out.complete || !archive.submit(s)) state.SkipWithError("save failed");
        files += t1 - t0;
        archived += std::chrono::steady_clock::now() - t1;
    }
    if (files.count() > 0) state.counters["with_archive_x"] = double((files + archived).count()) / double(files.count());
}

void BM_SaveTenThousandPointsWithoutArchive(benchmark::State& state)
{
    QTemporaryDir dir;
    TSaveJob job = TenThousandPointSave(dir.path());
    job.kennlinieJpg = job.lastPicture = false;
    for (auto _ : state)
        if (!WriteResultFiles(job, {}).complete) state.SkipWithError("save failed");
}

// The tool's list: rows read and formatted as it prints them.
void ListRows(benchmark::State& state, const TArchiveFilter& f)
{
    TArchive a(BigArchive::get().file);
    a.open();
    std::size_t rows = 0;
    for (auto _ : state) {
        QString out;
        rows = 0;
        a.list(f, [&](const TArchiveSeries& s) {
            out += ArchiveListLine(s, u';', u'.');
            ++rows;
        });
        benchmark::DoNotOptimize(out);
    }
    state.counters["rows"] = double(rows);
}

void BM_ArchiveListText100k(benchmark::State& state)
{
    TArchiveFilter f;
    f.text = QStringLiteral("los 4242");
    ListRows(state, f);
}

void BM_ArchiveListFullScan100kBaseline(benchmark::State& state)
{
    ListRows(state, {});
}

void BM_ArchiveTrend100k(benchmark::State& state)
{
    TArchive a(BigArchive::get().file);
    a.open();
    for (auto _ : state) {
        std::vector<TTrendPoint> points;
        a.trend(QStringLiteral("u_k_v"), {}, points);
        benchmark::DoNotOptimize(TrendStats(points));
    }
}

// What opening the archive window costs: the count and the first page, newest first.
void BM_ArchiveWindowFirstPage100k(benchmark::State& state)
{
    TArchive a(BigArchive::get().file);
    a.open();
    TArchiveTableModel model(a);
    for (auto _ : state) {
        model.setFilter({});
        benchmark::DoNotOptimize(model.rowCount());
    }
}

struct CrvFolder {
    QTemporaryDir dir;
    CrvFolder()
    {
        for (int n = 0; n < 1000; ++n) {
            const TArchiveSeries s = Varistor(n, 60);
            QFile f(dir.filePath(QStringLiteral("Charge_%1.crv").arg(n, 4, 10, QLatin1Char('0'))));
            f.open(QIODevice::WriteOnly);
            f.write(CrvBytes({s.U, s.I, "V", "A"}, s.title, QDate(2026, 1, 1), u','));
        }
    }
    QStringList files() const
    {
        QStringList out;
        for (const QString& n : QDir(dir.path()).entryList({"*.crv"}, QDir::Files, QDir::Name)) out << dir.filePath(n);
        return out;
    }
};

void BM_ArchiveImport1000Crv(benchmark::State& state)
{
    CrvFolder folder;
    const QStringList files = folder.files();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        TArchive a(dir.filePath(QStringLiteral("a%1.sqlite").arg(run++)));
        a.open();
        state.ResumeTiming();
        for (const QString& f : files)
            if (ImportCrvFile(a, f, "ST1", 1e-3, nullptr) != TImportResult::Imported) state.SkipWithError("import failed");
    }
    state.counters["per_file"] = benchmark::Counter(double(files.size()), benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
}

void BM_ArchiveImport1000CrvReadOnlyBaseline(benchmark::State& state)
{
    CrvFolder folder;
    const QStringList files = folder.files();
    for (auto _ : state)
        for (const QString& f : files) {
            QFile file(f);
            file.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(SeriesOfCrv(file.readAll(), f, 1e-3, nullptr));
        }
}

}  // namespace

BENCHMARK(BM_SaveTenThousandPointsWithoutArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveTenThousandPointsWithArchive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveListFullScan100kBaseline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveListText100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveTrend100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveWindowFirstPage100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveImport1000CrvReadOnlyBaseline)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ArchiveImport1000Crv)->Unit(benchmark::kMillisecond)->Iterations(2);
