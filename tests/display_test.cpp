// What the display derives from a record, and the chart's pixel geometry.
#include "AcquisitionHost.h"
#include "Display.h"
#include "QtPrinters.h"
#include "TextFunctions.h"
#include "XyChart.h"

#include <QApplication>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace orvex;

namespace {
TSample record(int n, double maxStep)
{
    TSample r;
    r.Samplesize = n;
    r.MaxSchritt = maxStep;
    for (int i = 0; i < n; ++i) r.Schritt[i] = 0;
    return r;
}
}  // namespace

TEST(Display, RisingAndFallingColours)
{
    TColouring c;
    c.brightness = false;
    struct Case {
        int K, firstFalling;
    } const cases[] = {{0, 0}, {99, 99}, {50, 50}};
    for (const Case& k : cases) {
        TSample r = record(100, 1.0);
        r.KIndex = k.K;
        ColourRecord(r, c);
        for (int i = 0; i < 100; ++i) ASSERT_EQ(r.Farben[i], i < k.firstFalling ? c.rising : c.falling) << k.K << " " << i;
    }
    TSample still = record(10, 0.0);  // no step at all: rising throughout, full brightness
    still.KIndex = 3;
    c.brightness = true;
    ColourRecord(still, c);
    EXPECT_EQ(still.KIndex, 10);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(still.Farben[i], 0x00FF00u);
}

TEST(Display, BrightnessWeighting)
{
    TColouring c;  // lime rising, 127 levels
    TSample r = record(3, 2.0);
    r.KIndex = 3;
    r.Schritt[0] = 0;
    r.Schritt[1] = 2.0;  // the largest step
    r.Schritt[2] = 1.0;  // half: 63.5 rounds to even 64
    ColourRecord(r, c);
    EXPECT_EQ(r.Farben[0], 0x00FF00u);  // (0, 255, 0)
    EXPECT_EQ(r.Farben[1], 0x008000u);  // (0, 128, 0)
    EXPECT_EQ(r.Farben[2], 0x00BF00u);  // 255 - 64 = 191
    EXPECT_EQ(RgbFromColorRef(65280), 0x00FF00u);
    EXPECT_EQ(RgbFromColorRef(16776960), 0x00FFFFu);  // cyan
}

TEST(Display, LimitLines)
{
    const TLimitLines ac = MakeLimitLines(true, 0.8, 0.5);
    ASSERT_EQ(ac.count, 5);
    EXPECT_EQ((std::vector<double>(ac.X, ac.X + 5)), (std::vector<double>{-0.8, -0.8, 0.8, 0.8, -0.8}));
    EXPECT_EQ((std::vector<double>(ac.Y, ac.Y + 5)), (std::vector<double>{-0.5, 0.5, 0.5, -0.5, -0.5}));
    const TLimitLines dc = MakeLimitLines(false, 0.8, 0.5);
    ASSERT_EQ(dc.count, 3);
    EXPECT_EQ((std::vector<double>(dc.X, dc.X + 3)), (std::vector<double>{0, 0.8, 0.8}));
    EXPECT_EQ((std::vector<double>(dc.Y, dc.Y + 3)), (std::vector<double>{0.5, 0.5, 0}));
}

// The standing state of a trip names each quantity above its limit in the readouts'
// decimals, with more where they would show a value equal to its limit.
TEST(Display, LimitTripNamesQuantityValueAndLimit)
{
    const std::string mA = "mA", V = "V";
    struct Case {
        TLimitTrip trip;
        char mark;
        const char* text;
    } const cases[] = {
        {{false, true, 150, 0.81, 160, 0.8, 200, 1, V, mA}, ',', "I = 0,810 mA > 0,800 mA"},
        {{true, false, 170.04, 0.2, 160, 0.8, 200, 1, V, mA}, ',', "U = 170,0 V > 160,0 V"},
        {{false, true, 0, 0.80004, 0, 0.8, 200, 1, V, mA}, ',', "I = 0,80004 mA > 0,80000 mA"},
        {{true, true, 5.5, 12.5, 5, 12, 5, 20, "kV", "\xC2\xB5" "A"}, '.',
         "U = 5.500 kV > 5.000 kV, I = 12.50 \xC2\xB5" "A > 12.00 \xC2\xB5" "A"},
    };
    for (const Case& c : cases) {
        Formats().decimalMark = QLatin1Char(c.mark);
        EXPECT_EQ(LimitTripDetail(c.trip), ": " + QString::fromUtf8(c.text));
    }
    Formats().decimalMark = QLatin1Char(',');
}

TEST(Chart, NearestPointAndPixels)
{
    TXyChart chart;
    chart.resize(800, 600);
    chart.Bottom().minimum = 0;
    chart.Bottom().maximum = 10;
    chart.Left().minimum = 0;
    chart.Left().maximum = 10;
    const double x[] = {1, 3, 5, 3};
    const double y[] = {1, 5, 1, 5};  // points 1 and 3 on the same pixel
    TChartSeries& s = chart.Series(TXyChart::XY);
    s.x = x;
    s.y = y;
    s.count = 4;
    const TChartMapping m = chart.Mapping(QRectF(chart.rect()));
    const QPointF p1 = m.toPixel(3, 5);
    QPoint at;
    EXPECT_EQ(chart.NearestPoint(TXyChart::XY, int(p1.x()) + 2, int(p1.y()), at), 1);  // the earlier of a tie
    EXPECT_EQ(at, QPoint(int(std::lround(p1.x())), int(std::lround(p1.y()))));
    EXPECT_FALSE(chart.PlotRect().contains(2, 2));  // the corner lies outside the plotting area

    // The raster path colours each segment by its end point and stays inside the plot.
    const std::uint32_t colors[] = {0, 0x112233, 0x445566, 0x778899};
    s.colors = colors;
    QImage image(800, 600, QImage::Format_RGB32);
    chart.RenderImage(image);
    const QPointF mid = m.toPixel(2, 3);
    EXPECT_EQ(image.pixel(int(std::lround(mid.x())), int(std::lround(mid.y()))) & 0xFFFFFFu, 0x112233u);
    const double far[] = {-1e9, 1e9};
    const double farY[] = {5, 5};
    QImage clipped(800, 600, QImage::Format_RGB32);
    clipped.fill(Qt::black);
    RasterPolyline(clipped, m.plot.toRect(), m, far, farY, 2, nullptr, 0xFFFFFF, false);
    EXPECT_EQ(clipped.pixel(10, int(std::lround(m.toPixel(0, 5).y()))) & 0xFFFFFFu, 0u);
    EXPECT_EQ(clipped.pixel(int(m.plot.center().x()), int(std::lround(m.toPixel(0, 5).y()))) & 0xFFFFFFu, 0xFFFFFFu);

    // A characteristic point is a square of three pixels, not one.
    QImage dots(800, 600, QImage::Format_RGB32);
    dots.fill(Qt::black);
    const double px[] = {5}, py[] = {5};
    RasterPoints(dots, dots.rect(), m, px, py, 1, 0xFFFF00);
    int lit = 0;
    for (int yy = 0; yy < 600; ++yy)
        for (int xx = 0; xx < 800; ++xx) lit += (dots.pixel(xx, yy) & 0xFFFFFFu) == 0xFFFF00u;
    EXPECT_EQ(lit, 9);
}

// Wide marks written as blocks: a point's square and a wide pen are cut to the clip, a
// square repeated on its pixel in its colour is drawn once, not over another colour.
TEST(Chart, WideMarksStayInsideTheClip)
{
    TChartMapping m;  // data (x, y) at pixel (x, 200 - y)
    m.plot = QRectF(0, 0, 200, 200);
    m.xMax = m.yMax = 200;
    const QRect clip(50, 50, 100, 100);
    const std::uint32_t a = 0xFFFF00, b = 0x0000FF;
    const double nan = std::nan("");
    struct Case {
        const char* what;
        std::vector<double> x, y;
        std::vector<std::uint32_t> colors;
        int size, litA;
        std::uint32_t at100;  // the pixel (100, 100) at the end
    };
    const Case cases[] = {
        {"a square of six at the clip's corner keeps its inside part", {50}, {150}, {a}, 6, 16, 0},
        {"far away or not a number: nothing", {1e300, nan, 100}, {100, 100, nan}, {a, a, a}, 3, 0, 0},
        {"the same pixel in another colour is drawn again", {100, 100}, {100, 100}, {a, b}, 3, 0, b},
    };
    auto count = [](const QImage& im, std::uint32_t c, QRect r) {
        int n = 0;
        for (int yy = r.top(); yy <= r.bottom(); ++yy)
            for (int xx = r.left(); xx <= r.right(); ++xx) n += (im.pixel(xx, yy) & 0xFFFFFFu) == c;
        return n;
    };
    for (const Case& c : cases) {
        QImage im(200, 200, QImage::Format_RGB32);
        im.fill(Qt::black);
        RasterPoints(im, clip, m, c.x.data(), c.y.data(), int(c.x.size()), 0, c.size, c.colors.data());
        EXPECT_EQ(count(im, a, im.rect()), c.litA) << c.what;
        EXPECT_EQ(im.pixel(100, 100) & 0xFFFFFFu, c.at100) << c.what;
    }
    // A dotted pen two pixels square: two on, two off along the line, each on-pixel a block
    // to the right and below; at the clip's right edge the block is cut.
    QImage im(200, 200, QImage::Format_RGB32);
    im.fill(Qt::black);
    const double hx[] = {60, 140}, hy[] = {100, 100}, vx[] = {149, 149}, vy[] = {140, 60};
    RasterPolyline(im, clip, m, hx, hy, 2, nullptr, a, true, QSize(2, 2));
    EXPECT_EQ(count(im, a, QRect(0, 100, 200, 2)), 2 * 62);  // rows 100 and 101
    EXPECT_EQ(count(im, a, QRect(0, 0, 200, 200)), 2 * 62);
    RasterPolyline(im, clip, m, vx, vy, 2, nullptr, b, true, QSize(2, 2));
    EXPECT_GT(count(im, b, QRect(149, 0, 1, 200)), 0);
    EXPECT_EQ(count(im, b, QRect(150, 0, 50, 200)), 0);
}

TEST(Chart, PrintsToPdfAtPrinterResolution)
{
    TXyChart chart;
    chart.Bottom().maximum = 10;
    chart.Left().maximum = 10;
    const double x[] = {0, 5, 10}, y[] = {0, 8, 2};
    TChartSeries& s = chart.Series(TXyChart::XY);
    s.x = x;
    s.y = y;
    s.count = 3;
    QTemporaryDir dir;
    const QString file = dir.filePath("chart.pdf");
    {
        QPdfWriter pdf(file);
        pdf.setResolution(1200);
        QPainter p(&pdf);
        chart.RenderPainter(p, QRectF(0, 0, pdf.width(), pdf.height()), pdf.resolution() / 96.0);
    }
    // The page as pixels: the curve is there in its colour, not too thin to see.
    QProcess render;
    render.start("pdftoppm", {"-png", "-r", "50", "-singlefile", file, dir.filePath("page")});
    ASSERT_TRUE(render.waitForFinished(20000) && render.exitCode() == 0) << "pdftoppm (poppler-utils) is needed";
    const QImage page(dir.filePath("page.png"));
    ASSERT_FALSE(page.isNull());
    int green = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            green += c.green() > 180 && c.red() < 90 && c.blue() < 90;
        }
    EXPECT_GT(green, 150);
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
