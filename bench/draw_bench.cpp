// One full frame of the chart: a 50,000-sample curve coloured per point, the limit
// lines, 10,000 characteristic points, grid and labels, into 1600 x 1000 pixels.
// The chart's own raster path against QPainter with one drawLines per colour.
//   build/orvex-bench --benchmark_filter=DrawFrame
#include "Display.h"
#include "Reference.h"
#include "XyChart.h"

#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

namespace {

using namespace orvex;

// The chart's series hold raw pointers into record, kx, ky and limits, so a Frame must outlive
// every render and these vectors must not grow after the constructor.
struct Frame {
    TSample record;
    std::vector<double> kx, ky;
    TLimitLines limits = MakeLimitLines(false, 0.8, 0.8);
    TXyChart chart;

    Frame()
    {
        const int n = kMaxSamples;
        // A fixed seed draws the same noisy curve on every run, so timings compare like with like.
        std::mt19937 rng(3);
        std::normal_distribution<double> noise(0, 0.002);
        record.Samplesize = n;
        record.MaxSchritt = 0;
        for (int i = 0; i < n; ++i) {
            // s rises from 0 to 1 at i = n/2 and falls back; I = 0.9·|s|^30 stays near zero except
            // near the peak (s = 0.9 gives about 0.038), plus a cosine term running from 0.04 to
            // -0.04.
            const double s = std::sin(M_PI * i / n);
            record.U[i] = 0.47 * s + noise(rng);
            record.I[i] = 0.9 * std::pow(std::fabs(s), 30) + 0.04 * std::cos(M_PI * i / n) + noise(rng);
            if (i) {
                // Each step is the distance from the previous point in the U-I plane; index 0 is
                // left as it is.
                record.Schritt[i] = std::hypot(record.U[i] - record.U[i - 1], record.I[i] - record.I[i - 1]);
                record.MaxSchritt = std::max(record.MaxSchritt, record.Schritt[i]);
            }
        }
        // The middle sample is where s peaks.
        record.KIndex = n / 2;
        // Colouring runs before the series are wired, so the XY series' colour pointer reads an
        // already coloured record.
        ColourRecord(record, TColouring());
        for (int k = 0; k < kMaxKennpunkte; ++k) {
            // x runs linearly to 0.47 and y is 0.9·(k/N)^30, so most points lie near zero, e.g.
            // k/N = 0.9 gives about 0.038.
            kx.push_back(0.47 * k / kMaxKennpunkte);
            ky.push_back(0.9 * std::pow(double(k) / kMaxKennpunkte, 30));
        }
        chart.resize(1600, 1000);
        // Both axes span -0.02 to 1.02 in steps of 0.1, so data between 0 and 0.9 fits with a
        // margin.
        chart.Bottom() = {-0.02, 1.02, 0.1, "kV", Qt::cyan, 1, {}, true};
        chart.Left() = {-0.02, 1.02, 0.1, "mA", Qt::red, 1, {}, true};
        TChartSeries& xy = chart.Series(TXyChart::XY);
        xy.x = record.U.data();
        xy.y = record.I.data();
        xy.count = n;
        xy.colors = record.Farben.data();
        TChartSeries& g = chart.Series(TXyChart::Grenzen);
        g.x = limits.X;
        g.y = limits.Y;
        g.count = limits.count;
        TChartSeries& k = chart.Series(TXyChart::Kennlinie);
        k.x = kx.data();
        k.y = ky.data();
        k.count = kMaxKennpunkte;
    }
};

void BM_DrawFrame(benchmark::State& state)
{
    // Setup stays outside the timed loop; each iteration redraws into the same image, and
    // DoNotOptimize on its bits keeps the render from being dropped.
    Frame f;
    QImage image(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        f.chart.RenderImage(image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_DrawFrameQPainterReference(benchmark::State& state)
{
    Frame f;
    QImage image(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        // The painter is opened and ended every iteration, so the work done at end() is counted
        // too.
        QPainter p(&image);
        f.chart.RenderPainter(p, QRectF(image.rect()), 1.0);
        p.end();
        benchmark::DoNotOptimize(image.constBits());
    }
}

// The same frame with a reference loaded: its line and its band (both directions, cut at
// the floor) under the curve. Against BM_DrawFrame: what the band costs per frame.
void BM_DrawFrameWithReferenceBand(benchmark::State& state)
{
    Frame f;
    // A varistor's reference as a ramp leaves it: 100 points, noisy at small currents.
    std::mt19937 rng(5);
    std::normal_distribution<double> noise(0, 2e-6);
    std::vector<std::pair<double, double>> points;
    for (int k = 0; k < 100; ++k) {
        // u runs from 0 to 465.3 in steps of 4.7; at the top, (465.3/470)^30 ≈ 0.74 gives 0.74e-3,
        // and fabs keeps the added noise from making a current negative.
        const double u = 4.7 * k;
        points.emplace_back(1e-3 * std::pow(u / 470, 30) + std::fabs(noise(rng)), u);
    }
    const TReference ref = CurveOfPoints(points);
    std::vector<double> ru, ri, bu, bi;
    for (std::size_t k = 0; k < ref.U.size(); ++k) {
        // Divided by 1000 and multiplied by 1000 for the chart's kV and mA axes, e.g. 465.3
        // becomes 0.4653.
        ru.push_back(ref.U[k] / 1000);
        ri.push_back(ref.I[k] * 1000);
    }
    for (const auto& [u, i] : ReferenceBandOutlines(ref, TReferenceRule{10, 1e-3, 5e-5, 3})) {
        bu.push_back(u / 1000);
        bi.push_back(i * 1000);
    }
    // Five series so the Referenz and Band slots exist before they are addressed.
    f.chart.SetSeriesCount(5);
    TChartSeries& line = f.chart.Series(TXyChart::Referenz);
    line.x = ru.data();
    line.y = ri.data();
    line.count = int(ru.size());
    line.underlay = true;
    TChartSeries& band = f.chart.Series(TXyChart::Band);
    band.kind = TChartSeries::Kind::Band;
    band.x = bu.data();
    band.y = bi.data();
    band.count = int(bu.size());
    band.color = QColor(255, 255, 255, 55);
    band.underlay = true;
    QImage image(1600, 1000, QImage::Format_RGB32);
    for (auto _ : state) {
        f.chart.RenderImage(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    // The band's outline size is reported beside the time, so its cost can be set against its
    // point count.
    state.counters["band points"] = double(bu.size());
}

}  // namespace

BENCHMARK(BM_DrawFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFrameWithReferenceBand)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DrawFrameQPainterReference)->Unit(benchmark::kMillisecond);
