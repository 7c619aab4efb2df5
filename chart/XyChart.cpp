/*
 * Draws the x-y chart in two ways. RenderImage, the screen path, copies a cached background of
 * frame, grid and labels, then writes the series straight into the 32-bit pixels. RenderPainter
 * draws everything with pens on any QPainter device. Both take the plotting rectangle and value
 * ranges from Mapping and the series order from drawOrder. The widget keeps its last frame and
 * renders it again only after Refresh or a resize marks it dirty; mouse input only becomes
 * signals.
 */
#include "XyChart.h"

#include "TextFunctions.h"
#include "Translate.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

namespace orvex {

// Sets up the default series: the XY line in the struct's green, Grenzen as a red dotted line,
// Kennlinie as yellow points, each with a translated title. The right axis starts hidden. Each
// paint covers the whole widget with the frame, hence the opaque-paint attribute.
TXyChart::TXyChart(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("xyChart"));
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    series_[XY].title = TranslateText(QStringLiteral("XY-Werte"));
    series_[Grenzen].title = TranslateText(QStringLiteral("Grenzwerte"));
    series_[Grenzen].dotted = true;
    series_[Grenzen].color = Qt::red;
    series_[Kennlinie].kind = TChartSeries::Kind::Points;
    series_[Kennlinie].color = Qt::yellow;
    series_[Kennlinie].title = TranslateText(QStringLiteral("Kennlinie"));
    right_.visible = false;
}

TChartMapping TXyChart::Mapping(const QRectF& target) const
{
    // Margins scale with the target height above 600 pixels and never shrink below that. A
    // 1200-pixel target gives scale 2 and a 300-pixel one scale 1. With the title shown and two
    // title lines at scale 2, the top margin is 18 × 3 × 2 = 108.
    const double s = target.height() / 600.0;  // margins grow with the target
    const double scale = std::max(1.0, s);
    TChartMapping m;
    const double top = (ShowTitle ? 18.0 * (TitleLines.size() + 1) : 12.0) * scale;
    const double rightMargin = right_.visible ? 62 : 18;
    m.plot = QRectF(target.left() + 62 * scale, target.top() + top, target.width() - (62 + rightMargin) * scale,
                    target.height() - top - 48 * scale);
    m.xMin = bottom_.minimum;
    // An empty or reversed range is widened to one unit, so toPixel never divides by zero: minimum
    // 5 and maximum 5 map as 5 to 6.
    m.xMax = bottom_.maximum > bottom_.minimum ? bottom_.maximum : bottom_.minimum + 1;
    m.yMin = left_.minimum;
    m.yMax = left_.maximum > left_.minimum ? left_.maximum : left_.minimum + 1;
    return m;
}

namespace {

// The same plot against the right value axis.
TChartMapping onRight(TChartMapping m, const TChartAxis& right)
{
    // Only the y range changes; the x range and the plotting rectangle stay those of the left
    // axis.
    m.yMin = right.minimum;
    m.yMax = right.maximum > right.minimum ? right.maximum : right.minimum + 1;
    return m;
}

QString label(const TChartAxis& a, double v) { return a.prefix + FloatToTextDigits(v, a.decimals); }

// Grid and labels at the increments, four minor ticks between labels.
template <typename F>
void forTicks(const TChartAxis& a, F f)
{
    // The negated test also rejects a NaN increment, so zero, negative and NaN increments produce
    // no ticks.
    if (!(a.increment > 0)) return;
    // This is the first multiple of the increment at or above the minimum. The 1e-9 slack stops a
    // minimum that is itself a multiple from being pushed up a step by division error. Example:
    // minimum 0.25 and increment 0.1 give ceil(2.5) = 3, so the first tick is at 0.3.
    const double first = std::ceil(a.minimum / a.increment - 1e-9) * a.increment;
    // At most 200 ticks are drawn, however small the increment.
    for (int k = 0; k < 200; ++k) {
        const double v = first + k * a.increment;
        if (v > a.maximum + a.increment * 1e-9) break;
        // A value within a billionth of an increment of zero, a residue of repeated addition, is
        // passed on as exactly zero.
        f(std::fabs(v) < a.increment * 1e-9 ? 0.0 : v);
    }
}

}  // namespace

void TXyChart::drawFrame(QPainter& p, const TChartMapping& m, const QRectF& target, double scale) const
{
    // RenderImage caches everything drawn here under styleKey, so any new input read here must
    // also go into that key.
    p.fillRect(target, PanelColor);
    p.fillRect(m.plot, BackWall);
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(int(std::lround(11 * scale)));
    p.setFont(font);
    QPen grid(GridColor, std::max(1.0, scale), Qt::DotLine);
    QPen axis(AxisColor, std::max(1.0, scale));
    const QFontMetricsF fm(font);
    // Vertical grid lines and the bottom (voltage) labels.
    forTicks(bottom_, [&](double v) {
        const double px = m.toPixel(v, 0).x();
        p.setPen(grid);
        p.drawLine(QPointF(px, m.plot.top()), QPointF(px, m.plot.bottom()));
        p.setPen(bottom_.labelColor);
        const QString t = label(bottom_, v);
        // Each bottom label is centred under its tick, one font ascent plus 6 scaled pixels below
        // the plot.
        p.drawText(QPointF(px - fm.horizontalAdvance(t) / 2, m.plot.bottom() + fm.ascent() + 6 * scale), t);
        p.setPen(axis);
        for (int k = 1; k <= 4; ++k) {
            // Minor ticks fall at fifths of the increment and are left out past the plot's right
            // edge.
            const double mx = m.toPixel(v + k * bottom_.increment / 5, 0).x();
            if (mx < m.plot.right()) p.drawLine(QPointF(mx, m.plot.bottom()), QPointF(mx, m.plot.bottom() + 3 * scale));
        }
        p.drawLine(QPointF(px, m.plot.bottom()), QPointF(px, m.plot.bottom() + 5 * scale));
    });
    forTicks(left_, [&](double v) {
        const double py = m.toPixel(0, v).y();
        p.setPen(grid);
        p.drawLine(QPointF(m.plot.left(), py), QPointF(m.plot.right(), py));
        p.setPen(left_.labelColor);
        const QString t = label(left_, v);
        // Each left label ends 7 scaled pixels left of the plot and is vertically centred on its
        // tick.
        p.drawText(QPointF(m.plot.left() - fm.horizontalAdvance(t) - 7 * scale, py + fm.ascent() / 2 - 1), t);
        p.setPen(axis);
        for (int k = 1; k <= 4; ++k) {
            const double my = m.toPixel(0, v + k * left_.increment / 5).y();
            // Larger values sit higher, so pixel y shrinks; testing against the top edge keeps
            // these ticks inside the plot.
            if (my > m.plot.top()) p.drawLine(QPointF(m.plot.left() - 3 * scale, my), QPointF(m.plot.left(), my));
        }
        p.drawLine(QPointF(m.plot.left() - 5 * scale, py), QPointF(m.plot.left(), py));
    });
    if (right_.visible) {
        const TChartMapping r = onRight(m, right_);
        forTicks(right_, [&](double v) {
            const double py = r.toPixel(0, v).y();
            p.setPen(right_.labelColor);
            p.drawText(QPointF(m.plot.right() + 7 * scale, py + fm.ascent() / 2 - 1), label(right_, v));
            p.setPen(axis);
            p.drawLine(QPointF(m.plot.right(), py), QPointF(m.plot.right() + 5 * scale, py));
        });
        p.setPen(axis);
        p.drawLine(m.plot.bottomRight(), m.plot.topRight());
        p.save();
        p.setPen(right_.labelColor);
        // The right title is turned 90° about a point near the target's right edge, and the left
        // one −90° near its left edge, so both read along their axis. save and restore keep each
        // transform from reaching later drawing.
        p.translate(target.right() - 4 * scale, m.plot.center().y());
        p.rotate(90);
        p.drawText(QRectF(-m.plot.height() / 2, 0, m.plot.height(), fm.height()), Qt::AlignHCenter, right_.title);
        p.restore();
    }
    p.setPen(axis);
    p.drawLine(m.plot.bottomLeft(), m.plot.bottomRight());
    p.drawLine(m.plot.bottomLeft(), m.plot.topLeft());
    // Axis titles: the units.
    p.setPen(bottom_.labelColor);
    p.drawText(QRectF(m.plot.left(), m.plot.bottom() + fm.height() + 8 * scale, m.plot.width(), fm.height()),
               Qt::AlignHCenter, bottom_.title);
    p.save();
    p.setPen(left_.labelColor);
    p.translate(target.left() + 4 * scale, m.plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-m.plot.height() / 2, 0, m.plot.height(), fm.height()), Qt::AlignHCenter, left_.title);
    p.restore();
    if (ShowTitle) {
        p.setPen(TitleColor);
        // Title lines start 4 scaled pixels below the top, 18 scaled pixels apart, matching the
        // top margin that Mapping reserves.
        double y = target.top() + 4 * scale;
        for (const QString& line : TitleLines) {
            p.drawText(QRectF(target.left(), y, target.width(), fm.height()), Qt::AlignHCenter, line);
            y += 18 * scale;
        }
    }
}

namespace {

// Liang-Barsky: cuts the segment to the rectangle; false when nothing is left.
bool clipSegment(double& x0, double& y0, double& x1, double& y1, double left, double top, double right, double bottom)
{
    double t0 = 0, t1 = 1;
    const double dx = x1 - x0, dy = y1 - y0;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x0 - left, right - x0, y0 - top, bottom - y0};
    for (int k = 0; k < 4; ++k) {
        // A zero p means the segment runs parallel to this edge: it is either wholly outside
        // (negative q) or this edge cannot cut it.
        if (p[k] == 0) {
            if (q[k] < 0) return false;
            continue;
        }
        // r is where the line crosses this edge. Entering edges (negative p) raise t0 and leaving
        // edges lower t1.
        const double r = q[k] / p[k];
        if (p[k] < 0) t0 = std::max(t0, r);
        else t1 = std::min(t1, r);
        if (t0 > t1) return false;
    }
    // The new end point is computed before x0 and y0 are overwritten, because both formulas need
    // the old start.
    x1 = x0 + t1 * dx;
    y1 = y0 + t1 * dy;
    x0 = x0 + t0 * dx;
    y0 = y0 + t0 * dy;
    return true;
}

// std::lround for a coordinate already inside the image, without the library call that
// cost a tenth of a frame: half away from zero, exact also for 0.49999999999999994
// (the largest double below one half is added, not one half).
inline int roundPixel(double v) { return int(v + std::copysign(0.49999999999999994, v)); }

}  // namespace

void RasterPolyline(QImage& image, const QRect& clip, const TChartMapping& m, const double* x, const double* y,
                    int count, const std::uint32_t* colors, std::uint32_t color, bool dotted, QSize pen)
{
    // With one point there is no segment, so the loop below draws nothing. Rows are addressed as
    // 32-bit words, so the image must hold 32-bit pixels.
    if (count < 1 || clip.isEmpty()) return;
    auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
    // bytesPerLine counts bytes; divided by 4 it gives the pixels per row, padding included.
    const int stride = int(image.bytesPerLine() / 4);
    const int cx0 = clip.left(), cy0 = clip.top(), cx1 = clip.right(), cy1 = clip.bottom();
    const int penW = std::max(1, pen.width()), penH = std::max(1, pen.height());
    const bool thin = penW == 1 && penH == 1;
    // The toPixel mapping is split into a scale and an offset per axis once, so each point then
    // costs one multiply-add per coordinate.
    const double sx = m.plot.width() / (m.xMax - m.xMin), sy = m.plot.height() / (m.yMax - m.yMin);
    const double ox = m.plot.left() - m.xMin * sx, oy = m.plot.bottom() + m.yMin * sy;
    double fx0 = ox + x[0] * sx, fy0 = oy - y[0] * sy;
    int dotPhase = 0;
    for (int i = 1; i < count; ++i) {
        const double fx1 = ox + x[i] * sx, fy1 = oy - y[i] * sy;
        double ax = fx0, ay = fy0, bx = fx1, by = fy1;
        // The previous end point moves on before clipping, because clipping changes only the
        // copies.
        fx0 = fx1;
        fy0 = fy1;
        // Segments wholly inside the clip skip the clipping calculation.
        const bool inside = ax >= cx0 && ax <= cx1 && ay >= cy0 && ay <= cy1 && bx >= cx0 && bx <= cx1 && by >= cy0 &&
                            by <= cy1;
        if (!inside && !clipSegment(ax, ay, bx, by, cx0, cy0, cx1, cy1)) continue;
        // Each segment takes the colour of its end point, with full alpha added to the 0xRRGGBB
        // value.
        const std::uint32_t c = 0xFF000000u | (colors ? colors[i] : color);
        int x0 = roundPixel(ax), y0 = roundPixel(ay);
        const int x1 = roundPixel(bx), y1 = roundPixel(by);
        const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
        const int stepX = x0 < x1 ? 1 : -1, stepY = y0 < y1 ? 1 : -1;
        // Bresenham with one signed error for both axes. dy is kept negative, and each step moves
        // in x, in y or in both, found by comparing twice the error with dy and dx.
        int err = dx + dy;
        for (;;) {
            // Dotted lines draw two pixels, then skip two: phases 0 and 1 are set, 2 and 3 left
            // alone, 4 and 5 set again. The phase carries on from one segment into the next, so
            // the pattern does not restart at each point.
            if (!dotted || (dotPhase & 2) == 0) {
                if (thin) {
                    // A thin pen writes the single pixel directly; clipping has already placed it
                    // inside the clip.
                    bits[y0 * stride + x0] = c;
                } else {
                    // A wide pen: a block to the right and below, cut at the clip's far edges
                    // (the pixel itself is inside), as one span per row.
                    const int w = std::min(penW, cx1 - x0 + 1), yEnd = std::min(y0 + penH - 1, cy1);
                    for (int yy = y0; yy <= yEnd; ++yy) std::fill_n(bits + yy * stride + x0, w, c);
                }
            }
            ++dotPhase;
            // The end pixel is drawn before the loop stops; it is also the next segment's first
            // pixel.
            if (x0 == x1 && y0 == y1) break;
            const int e2 = 2 * err;
            if (e2 >= dy) err += dy, x0 += stepX;
            if (e2 <= dx) err += dx, y0 += stepY;
        }
    }
}

void RasterPoints(QImage& image, const QRect& clip, const TChartMapping& m, const double* x, const double* y,
                  int count, std::uint32_t color, int size, const std::uint32_t* colors)
{
    if (clip.isEmpty() || size < 1) return;
    auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
    const int stride = int(image.bytesPerLine() / 4);
    // The square's extent around its centre pixel: size 3 gives −1 to 1, and size 4 gives −1 to 2,
    // the extra pixel falling to the right and below.
    const int lo = -(size - 1) / 2, hi = size / 2;
    const int cx0 = clip.left(), cy0 = clip.top(), cx1 = clip.right(), cy1 = clip.bottom();
    int lastX = 0, lastY = 0;
    std::uint32_t lastC = 0;  // no point drawn yet: never equal to an opaque colour
    for (int i = 0; i < count; ++i) {
        const std::uint32_t c = 0xFF000000u | (colors ? colors[i] : color);
        const QPointF p = m.toPixel(x[i], y[i]);
        // Far outside (or not a number): no part of the square can reach the clip.
        if (!(p.x() > cx0 - size && p.x() < cx1 + size && p.y() > cy0 - size && p.y() < cy1 + size)) continue;
        const int ix = roundPixel(p.x()), iy = roundPixel(p.y());
        // Dense points land on the same pixel: the same square again would change nothing.
        if (ix == lastX && iy == lastY && c == lastC) continue;
        lastX = ix, lastY = iy, lastC = c;
        // The square cut to the clip once, then filled row by row.
        const int left = std::max(ix + lo, cx0), right = std::min(ix + hi, cx1);
        const int top = std::max(iy + lo, cy0), bottom = std::min(iy + hi, cy1);
        // A square wholly left or right of the clip is skipped here. One wholly above or below
        // leaves top greater than bottom, so the row loop does nothing.
        if (left > right) continue;
        for (int yy = top; yy <= bottom; ++yy) std::fill_n(bits + yy * stride + left, right - left + 1, c);
    }
}

// The underlays first, the rest over them, each group in the chart's order.
std::vector<const TChartSeries*> TXyChart::drawOrder() const
{
    // The pointers point into series_ and hold only until the series count changes.
    std::vector<const TChartSeries*> order;
    for (bool under : {true, false})
        for (const TChartSeries& s : series_)
            if (s.underlay == under) order.push_back(&s);
    return order;
}

QPainterPath BandPath(const TChartMapping& m, const TChartSeries& s)
{
    QPainterPath path;
    // With winding fill, a region covered by two pieces of the same direction stays filled instead
    // of cancelling as it would under odd-even fill.
    path.setFillRule(Qt::WindingFill);
    QPolygonF outline;
    auto close = [&] {
        if (outline.size() >= 3) {
            path.addPolygon(outline);
            path.closeSubpath();
        }
        outline.clear();
    };
    for (int i = 0; i < s.count; ++i) {
        // A NaN in x or y ends the current piece. Pieces of fewer than three points enclose no
        // area and are dropped.
        if (std::isnan(s.x[i]) || std::isnan(s.y[i])) close();
        else outline << m.toPixel(s.x[i], s.y[i]);
    }
    close();
    return path;
}

void TXyChart::rasterSeries(QImage& image, const TChartMapping& plot) const
{
    // The clip is cut to the image. The raster functions keep within the clip, so they never write
    // outside the image.
    const QRect clip = plot.plot.toRect().intersected(image.rect());
    for (const TChartSeries* sp : drawOrder()) {
        const TChartSeries& s = *sp;
        if (!s.active || s.count <= 0 || !s.x || !s.y) continue;
        const TChartMapping m = s.onRight ? onRight(plot, right_) : plot;
        if (s.kind == TChartSeries::Kind::Band) {
            // Bands are filled through a QPainter on the same image, because the raster functions
            // do not fill paths.
            QPainter p(&image);
            p.setClipRect(clip);
            p.setPen(Qt::NoPen);
            p.setBrush(s.color);
            p.drawPath(BandPath(m, s));
            continue;
        }
        // Any alpha in the colour is dropped; the raster functions always draw opaque.
        const std::uint32_t color = s.color.rgb() & 0xFFFFFFu;
        // The pen size comes from the image height: 600 gives 1 and 1200 gives 2, so points are 3
        // or 6 pixels. lround(0.5) is 1, and the max keeps small images at 1.
        const int scale = std::max(1, int(std::lround(image.height() / 600.0)));
        if (s.kind == TChartSeries::Kind::Points) {
            RasterPoints(image, clip, m, s.x, s.y, s.count, color, 3 * scale, s.colors);
        } else if (s.dotted) {
            // The limit lines: twice as wide, so that a grid line under them never hides them.
            RasterPolyline(image, clip, m, s.x, s.y, s.count, s.colors, color, true, QSize(2, scale));
        } else {
            RasterPolyline(image, clip, m, s.x, s.y, s.count, s.colors, color, false);
        }
    }
}

QString TXyChart::styleKey(const QSize& size) const
{
    // The key holds every axis and colour value that drawFrame reads, plus the size, so any change
    // gives a new key and a redrawn background. Series are not in it, because they are drawn on
    // every frame.
    QString k;
    for (const TChartAxis* a : {&bottom_, &left_, &right_})
        k += QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8|").arg(a->minimum).arg(a->maximum).arg(a->increment).arg(a->title)
                 .arg(a->labelColor.rgb()).arg(a->decimals).arg(a->prefix).arg(a->visible);
    return k + QStringLiteral("%1/%2/%3/%4/%5/%6/%7x%8/").arg(BackWall.rgb()).arg(PanelColor.rgb()).arg(GridColor.rgb())
                   .arg(AxisColor.rgb()).arg(TitleColor.rgb()).arg(ShowTitle).arg(size.width()).arg(size.height()) + TitleLines.join(u'|');
}

void TXyChart::ApplyPictureStyle(bool keepKennlinieColour)
{
    BackWall = Qt::white;
    PanelColor = Qt::white;
    GridColor = QColor(128, 128, 128);
    AxisColor = Qt::black;
    TitleColor = Qt::black;
    left_.labelColor = Qt::black;
    bottom_.labelColor = Qt::black;
    if (!keepKennlinieColour) series_[Kennlinie].color = QColor(0, 0, 255);
    // Referenz and Band exist only after the owner has set at least five series. Band gets a
    // translucent black with alpha 30.
    if (series_.size() > Band) {
        series_[Referenz].color = QColor(128, 128, 128);
        series_[Band].color = QColor(0, 0, 0, 30);
    }
    // Refresh marks the frame dirty; the background is then redrawn because the style key has
    // changed.
    Refresh();
}

void TXyChart::RenderImage(QImage& image) const
{
    // Pixels are later written as 32-bit words and copied from a Format_RGB32 background, so any
    // other format is converted first, which replaces the caller's image.
    if (image.format() != QImage::Format_RGB32) image = image.convertToFormat(QImage::Format_RGB32);
    const QRectF target(image.rect());
    const TChartMapping m = Mapping(target);
    const QString key = styleKey(image.size());
    // The background is drawn again only when the style key or the size has changed.
    if (key != backgroundKey_ || background_.size() != image.size()) {
        background_ = QImage(image.size(), QImage::Format_RGB32);
        QPainter p(&background_);
        drawFrame(p, m, target, std::max(1.0, target.height() / 600.0));
        backgroundKey_ = key;
    }
    // A plain byte copy works because both images have the same size and format, and so the same
    // row layout. The series are then drawn over the copy.
    std::memcpy(image.bits(), background_.constBits(), size_t(image.sizeInBytes()));
    rasterSeries(image, m);
}

void TXyChart::RenderPainter(QPainter& p, const QRectF& target, double dpiScale) const
{
    const TChartMapping plot = Mapping(target);
    // The larger of the device's resolution scale and the height scale sizes pens and fonts, so a
    // high-resolution device still gets visible lines on a short target.
    const double scale = std::max(dpiScale, target.height() / 600.0);
    p.save();
    drawFrame(p, plot, target, scale);
    // Series are clipped to the plotting rectangle; the restore at the end takes the clip and pen
    // changes off the caller's painter.
    p.setClipRect(plot.plot);
    for (const TChartSeries* sp : drawOrder()) {
        const TChartSeries& s = *sp;
        if (!s.active || s.count <= 0 || !s.x || !s.y) continue;
        const TChartMapping m = s.onRight ? onRight(plot, right_) : plot;
        if (s.kind == TChartSeries::Kind::Band) {
            p.setPen(Qt::NoPen);
            p.setBrush(s.color);
            p.drawPath(BandPath(m, s));
            continue;
        }
        if (s.kind == TChartSeries::Kind::Points) {
            for (int i = 0; i < s.count; ++i) {
                const QColor c = s.colors ? QColor::fromRgb(s.colors[i]) : s.color;
                // A square-capped pen of width 3 × scale draws each point as a square, matching
                // the raster squares.
                p.setPen(QPen(c, 3 * scale, Qt::SolidLine, Qt::SquareCap));
                p.drawPoint(m.toPixel(s.x[i], s.y[i]));
            }
            continue;
        }
        // One list of lines per colour.
        std::unordered_map<std::uint32_t, QVector<QLineF>> byColor;
        // Each segment takes its end point's colour, as in RasterPolyline. Grouping by colour
        // gives one drawLines call per colour instead of one per segment.
        for (int i = 1; i < s.count; ++i) {
            const std::uint32_t c = s.colors ? s.colors[i] : (s.color.rgb() & 0xFFFFFFu);
            byColor[c].append(QLineF(m.toPixel(s.x[i - 1], s.y[i - 1]), m.toPixel(s.x[i], s.y[i])));
        }
        for (const auto& [c, lines] : byColor) {
            p.setPen(QPen(QColor::fromRgb(c), s.dotted ? 2 * scale : scale, s.dotted ? Qt::DotLine : Qt::SolidLine));
            p.drawLines(lines);
        }
    }
    p.restore();
}

int TXyChart::NearestPoint(int series, int X, int Y, QPoint& at) const
{
    const TChartSeries& s = series_[size_t(series)];
    const TChartMapping m = Mapping(QRectF(rect()));
    // Distances are rounded to whole pixels, and only a strictly smaller one replaces the best, so
    // among equal distances the lowest index wins. Points 10000 or more pixels away are never
    // found, and `at` stays unchanged when -1 is returned.
    int best = 10000, found = -1;
    for (int i = 0; i < s.count; ++i) {
        const QPointF p = m.toPixel(s.x[i], s.y[i]);
        const int px = int(std::lround(p.x())), py = int(std::lround(p.y()));
        const int d = int(std::lround(std::sqrt(double(X - px) * (X - px) + double(Y - py) * (Y - py))));
        if (d < best) {
            best = d;
            found = i;
            at = QPoint(px, py);
        }
    }
    return found;
}

void TXyChart::Refresh()
{
    dirty_ = true;
    update();
}

void TXyChart::paintEvent(QPaintEvent*)
{
    // The frame is rendered again only when it is marked dirty or the widget size has changed, and
    // a size change also allocates a new frame.
    if (dirty_ || frame_.size() != size()) {
        if (frame_.size() != size()) frame_ = QImage(size(), QImage::Format_RGB32);
        RenderImage(frame_);
        dirty_ = false;
    }
    QPainter p(this);
    p.drawImage(0, 0, frame_);
    if (!FrozenText.isEmpty()) {
        QFont f = font();
        // The font grows with the widget height, to at least 14 pixels: a 700-pixel widget gives
        // 20.
        f.setPixelSize(std::max(14, height() / 35));
        f.setBold(true);
        p.setFont(f);
        const QRect box = QFontMetrics(f).boundingRect(FrozenText).adjusted(-12, -6, 12, 6);
        // The box is padded by 12 and 6 pixels, centred horizontally and placed 8 pixels below the
        // top.
        const QRect at(QPoint((width() - box.width()) / 2, 8), box.size());
        p.fillRect(at, QColor(255, 200, 0));
        p.setPen(Qt::black);
        p.drawText(at, Qt::AlignCenter, FrozenText);
    }
    if (markerVisible) {
        p.setPen(QPen(QColor(192, 192, 192), 1, Qt::DotLine));
        p.setBrush(Qt::NoBrush);
        // A dotted circle 24 pixels across round the found point, and a line from it to the mouse.
        p.drawEllipse(QRect(markerPoint - QPoint(12, 12), markerPoint + QPoint(12, 12)));
        p.setPen(QPen(QColor(192, 192, 192), 1));
        p.drawLine(markerPoint, markerMouse);
    }
}

// Only marks the frame dirty; paintEvent allocates it again at the new size.
void TXyChart::resizeEvent(QResizeEvent*) { dirty_ = true; }

void TXyChart::mousePressEvent(QMouseEvent* e)
{
    if (e->button() == Qt::LeftButton) emit clicked();
}

// Positions are truncated to whole pixels.
void TXyChart::mouseMoveEvent(QMouseEvent* e) { emit mouseMoved(int(e->position().x()), int(e->position().y())); }

void TXyChart::contextMenuEvent(QContextMenuEvent* e) { emit contextMenuAsked(e->globalPos()); }

}  // namespace orvex
