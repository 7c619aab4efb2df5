#pragma once
// The x-y chart: series that read the program's arrays in place, axes set by the
// program, and a raster path of its own for long per-point-coloured curves (QPainter
// needs one drawLines call per colour, an order of magnitude slower at 50,000
// segments). Renders to the screen, to a QImage of any size and to any QPainter device.
#include <QColor>
#include <QImage>
#include <QPolygonF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace orvex {

struct TChartSeries {
    enum class Kind { FastLine, Points, Band };
    Kind kind = Kind::FastLine;
    QString title;
    const double* x = nullptr;
    const double* y = nullptr;
    const double* x2 = nullptr;  // a band's other edge: filled between (x, y) and (x2, y)
    int count = 0;
    const std::uint32_t* colors = nullptr;  // one 0xRRGGBB per point, or null for `color`
    QColor color = Qt::green;
    bool dotted = false;
    bool active = true;
    bool onRight = false;  // drawn against the right value axis
    bool underlay = false; // drawn before every other series (a reference under the live curve)
};

struct TChartAxis {
    double minimum = 0, maximum = 1, increment = 0.1;
    QString title;
    QColor labelColor = Qt::white;
    int decimals = 1;      // of the labels
    QString prefix;        // before every label (a "-" for negative polarity)
    bool visible = true;
};

// Where the values land: the plotting area inside a target rectangle.
struct TChartMapping {
    QRectF plot;
    double xMin = 0, xMax = 1, yMin = 0, yMax = 1;
    QPointF toPixel(double x, double y) const
    {
        return {plot.left() + (x - xMin) / (xMax - xMin) * plot.width(),
                plot.bottom() - (y - yMin) / (yMax - yMin) * plot.height()};
    }
};

class TXyChart : public QWidget {
    Q_OBJECT
public:
    enum SeriesIndex { XY = 0, Grenzen = 1, Kennlinie = 2, Referenz = 3, Band = 4 };

    explicit TXyChart(QWidget* parent = nullptr);

    TChartSeries& Series(int i) { return series_[size_t(i)]; }
    int SeriesCount() const { return int(series_.size()); }
    void SetSeriesCount(int n) { series_.resize(size_t(n)); }
    TChartAxis& Bottom() { return bottom_; }
    TChartAxis& Left() { return left_; }
    TChartAxis& Right() { return right_; }  // hidden unless made visible
    QColor BackWall = QColor(128, 128, 128);
    QColor PanelColor = Qt::black;
    QColor GridColor = QColor(0, 128, 0);
    QColor AxisColor = Qt::white;   // axis lines and ticks
    QColor TitleColor = Qt::white;  // the title lines
    QStringList TitleLines;  // shown only when a picture or print asks for them
    bool ShowTitle = false;
    // A mark over the screen (never in pictures or prints): the display is frozen.
    QString FrozenText;

    // Pictures and prints: white background, grey grid, black axes and texts, the
    // characteristic in blue (unless `keepKennlinieColour`). The screen styling is the
    // owner's to restore.
    void ApplyPictureStyle(bool keepKennlinieColour = false);

    // Draws everything into an image of its own size (the screen path).
    void RenderImage(QImage& image) const;
    // Draws on any device, with pens scaled to its resolution (printers, PDF).
    void RenderPainter(QPainter& p, const QRectF& target, double dpiScale) const;
    TChartMapping Mapping(const QRectF& target) const;
    QRect PlotRect() const { return Mapping(QRectF(rect())).plot.toRect(); }
    // Nearest point of a series to a pixel: index, and its pixel; -1 when none.
    int NearestPoint(int series, int X, int Y, QPoint& at) const;
    void Refresh();  // draws anew on the next paint

signals:
    void clicked();
    void mouseMoved(int x, int y);
    void contextMenuAsked(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;

public:
    // The marker the cursor readout draws over the frame.
    bool markerVisible = false;
    QPoint markerPoint, markerMouse;

private:
    void drawFrame(QPainter& p, const TChartMapping& m, const QRectF& target, double scale) const;
    void rasterSeries(QImage& image, const TChartMapping& m) const;
    std::vector<const TChartSeries*> drawOrder() const;

    QString styleKey(const QSize& size) const;

    std::vector<TChartSeries> series_ = std::vector<TChartSeries>(3);
    TChartAxis bottom_, left_, right_;
    mutable QImage frame_;
    // Background, grid and labels change only with the axes and colours: drawn once
    // and copied under every frame.
    mutable QImage background_;
    mutable QString backgroundKey_;
    mutable bool dirty_ = true;
};

// Lines from point to point, each segment in the colour of its end point, written
// straight into a 32-bit image and clipped to `clip`. A wider `pen` paints a block of
// that size to the right of and below each pixel of the line.
void RasterPolyline(QImage& image, const QRect& clip, const TChartMapping& m, const double* x, const double* y,
                    int count, const std::uint32_t* colors, std::uint32_t color, bool dotted, QSize pen = {1, 1});
// Points as squares of `size` pixels (at least 3, so that each stays visible), each in
// its own colour when `colors` is given.
void RasterPoints(QImage& image, const QRect& clip, const TChartMapping& m, const double* x, const double* y,
                  int count, std::uint32_t color, int size = 3, const std::uint32_t* colors = nullptr);
// The area between two edges over the same y values.
QPolygonF BandPolygon(const TChartMapping& m, const TChartSeries& s);

}  // namespace orvex
