// The report's characteristic as vectors: frame, grid, labels and units, the
// reference with its band, the limit lines, the points in the picture styling, and a
// legend naming what is drawn.
#include "ReportChart.h"

#include "Translate.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace orvex {
namespace {

// The axis of the chart: a range and the step of its grid.
struct TAxis {
    // The defaults, 0 to 1 in steps of 0.1, are what an axis starts from before makeAxis fills it
    // in.
    double lo = 0, hi = 1, step = 0.1;
    int decimals = 1;
};

// The range in force when known (as on the screen), widened to every point.
TAxis makeAxis(double fullScale, bool symmetric, const std::vector<double>& values)
{
    // Example: no full scale and a largest |U| of 459.3. raw = 45.93 and the power is 10; 10 and
    // 20 fall short and 50 is taken. hi = 10 × 50 × 1.02 = 510, and lo = −10.2 for a one-sided
    // axis, or −510 for a symmetric one.
    double top = fullScale > 0 ? fullScale : 0;
    for (double v : values)
        if (std::isfinite(v)) top = std::max(top, std::fabs(v));
    // This catches an empty list, a list of only non-finite values, and an all-zero series, so the
    // logarithm below never sees 0.
    if (!(top > 0)) top = 1;
    // A step of 1, 2 or 5 times a power of ten, ten to twenty steps over the range.
    const double raw = top / 10;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    double step = power;
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= raw * 0.999) {
            step = m * power;
            break;
        }
    TAxis a;
    a.step = step;
    // The 1e-9 stops a top that lies exactly on a step from gaining one more step; the factor 1.02
    // leaves a 2 % margin above.
    a.hi = std::ceil(top / step - 1e-9) * step * 1.02;
    a.lo = symmetric ? -a.hi : -0.02 * a.hi;
    for (double v : values)
        if (std::isfinite(v) && v < a.lo) a.lo = std::floor(v / step) * step;
    // Just enough decimals to show the step: 50 needs 0, 0.1 needs 1, and 0.05 gives floor(−1.30)
    // = −2, so 2.
    a.decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    return a;
}

}  // namespace

QFont ReportFont(double size, bool bold, bool mono)
{
    QFont f;
    f.setFamilies(mono ? QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Courier New")}
                       : QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    // The painter is scaled to points, so the pixel size acts as a point size. lround makes 8.5
    // into 9 and 7.5 into 8.
    f.setPixelSize(int(std::lround(size)));
    f.setBold(bold);
    // Without kerning, the widths measured with QFontMetricsF for centring and right-aligning
    // match the drawn text.
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);  // outlines for a PDF, not pixels
    return f;
}

QString FileNameOf(const QString& path)
{
    // Both kinds of separator count. With neither, the index is −1 and mid(0) returns the whole
    // string.
    const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return path.mid(slash + 1);
}

void PaintReportChart(QPainter& p, const QRectF& box, const TReportInput& in)
{
    const TSeriesSnapshot& s = in.points;
    const TReportSettings& st = in.settings;
    const QFont small = ReportFont(7.5);
    const QFontMetricsF fm(small);
    // The left margin of 46 holds the current labels and the rotated unit; the bottom margin of 30
    // holds the voltage labels and their unit.
    const QRectF plot = box.adjusted(46, 6, -8, -30);
    const TAxis ax = makeAxis(st.voltageFullScale, st.alternating, s.U);
    const TAxis ay = makeAxis(st.currentFullScale, st.alternating, s.I);
    // Maps values to the plot; y grows downward, so the current is subtracted from the bottom.
    auto px = [&](double x, double y) {
        return QPointF(plot.left() + (x - ax.lo) / (ax.hi - ax.lo) * plot.width(),
                       plot.bottom() - (y - ay.lo) / (ay.hi - ay.lo) * plot.height());
    };
    p.fillRect(plot, Qt::white);
    // Grid and labels.
    p.setFont(small);
    const QPen grid(QColor(128, 128, 128), 0.3, Qt::DotLine);
    // The lines start at the lowest multiple of the step that is not below lo. For lo −10.2 and
    // step 50 that is 0, and they run up to 500 (hi 510).
    for (double v = std::ceil(ax.lo / ax.step - 1e-9) * ax.step; v <= ax.hi + 1e-12; v += ax.step) {
        const double x = px(v, 0).x();
        p.setPen(grid);
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        // Repeated addition can leave a tiny remainder near zero. Anything under a millionth of a
        // step is printed as 0, which avoids a "-0".
        const QString t = DecimalText(std::fabs(v) < ax.step * 1e-6 ? 0.0 : v, ax.decimals, in.decimalMark);
        p.setPen(Qt::black);
        p.drawText(QPointF(x - fm.horizontalAdvance(t) / 2, plot.bottom() + fm.ascent() + 3), t);
    }
    for (double v = std::ceil(ay.lo / ay.step - 1e-9) * ay.step; v <= ay.hi + 1e-12; v += ay.step) {
        const double y = px(0, v).y();
        p.setPen(grid);
        p.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        const QString t = DecimalText(std::fabs(v) < ay.step * 1e-6 ? 0.0 : v, ay.decimals, in.decimalMark);
        p.setPen(Qt::black);
        p.drawText(QPointF(plot.left() - fm.horizontalAdvance(t) - 4, y + fm.ascent() / 2 - 1), t);
    }
    const QFont unitFont = ReportFont(8.5, true);
    p.setFont(unitFont);
    p.drawText(QRectF(plot.left(), plot.bottom() + 14, plot.width(), 14), Qt::AlignHCenter,
                QStringLiteral("U (") + s.EinheitU + u')');
    p.save();
    // After turning by −90° about a point on the box's left edge, a rectangle from −height/2 to
    // +height/2 centres the label along the vertical axis.
    p.translate(box.left() + 2, plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-plot.height() / 2, 0, plot.height(), 14), Qt::AlignHCenter, QStringLiteral("I (") + s.EinheitI + u')');
    p.restore();

    p.save();
    p.setClipRect(plot);
    // The reference is held in volt and ampere. Dividing by the factors of the points' units
    // brings it into the plot's units.
    const double fu = VoltFactor(s.EinheitU), fi = AmpereFactor(s.EinheitI);
    const QColor bandColour(222, 222, 222), refColour(110, 110, 110);
    if (in.reference) {
        // The band: the area where a point is judged inside, in both directions.
        const TReference& r = in.reference->curve;
        QPainterPath band;
        band.setFillRule(Qt::WindingFill);
        QPolygonF outline, line;
        for (const auto& [volt, ampere] : ReferenceBandOutlines(r, in.reference->comparison.rule)) {
            // NaN entries separate the band's pieces. Each finished piece is added and closed, and
            // winding fill paints overlapping pieces as one area.
            if (std::isnan(volt) || std::isnan(ampere)) {
                band.addPolygon(outline);
                band.closeSubpath();
                outline.clear();
            } else outline << px(volt / fu, ampere / fi);
        }
        // The last piece needs no closing NaN; it is added after the loop.
        band.addPolygon(outline);
        for (std::size_t k = 0; k < r.U.size(); ++k) line << px(r.U[k] / fu, r.I[k] / fi);
        p.setPen(Qt::NoPen);
        p.setBrush(bandColour);
        p.drawPath(band);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(refColour, 0.9));
        p.drawPolyline(line);
    }
    // Limit lines: the corner of the current and the voltage limit (a rectangle for AC).
    if (st.currentLimit > 0 || st.voltageLimit > 0) {
        const double ug = st.voltageLimit, ig = st.currentLimit;
        QPolygonF limit;
        // For AC this is a closed rectangle at ±U and ±I. Otherwise it is the corner from (0, I)
        // through (U, I) to (U, 0); a limit of 0 puts its side on an axis.
        if (st.alternating) limit << px(-ug, -ig) << px(-ug, ig) << px(ug, ig) << px(ug, -ig) << px(-ug, -ig);
        else limit << px(0, ig) << px(ug, ig) << px(ug, 0);
        p.setPen(QPen(in.limitColour, 1.0));
        p.drawPolyline(limit);
    }
    // Points: one list per colour; a point outside the reference's band in red.
    const double d = 2.6;
    QVector<QRectF> inside, outside;
    inside.reserve(s.Count());
    const std::vector<TJudgement>* judged = in.reference ? &in.reference->comparison.points : nullptr;
    // Points closer than a tenth of a mark to one drawn already add nothing to the
    // picture, only to the file (a long series repeats its low currents).
    std::unordered_set<quint64> drawn;
    for (int k = 0; k < s.Count(); ++k) {
        const QPointF c = px(s.U[k], s.I[k]);
        // A point counts as outside only if it has a judgement that was made and is not inside.
        // Points without a reference, or not judged, are drawn blue.
        const bool out = judged && std::size_t(k) < judged->size() && (*judged)[std::size_t(k)].judged &&
                         !(*judged)[std::size_t(k)].inside;
        if (!plot.adjusted(-d, -d, d, d).contains(c)) continue;
        // The key holds the position in steps of d/10 = 0.26 pt: x from bit 33 upward, y from bit
        // 1, and the outside flag in bit 0, so a blue and a red point at one spot are both drawn.
        // Example: centre (100, 50) gives cells 385 and 192.
        const quint64 cell = quint64(std::lround(c.x() * 10 / d)) << 33 | quint64(std::lround(c.y() * 10 / d)) << 1 | quint64(out);
        if (!drawn.insert(cell).second) continue;
        (out ? outside : inside).append(QRectF(c.x() - d / 2, c.y() - d / 2, d, d));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 255));
    p.drawRects(inside);
    // Red is drawn after blue, so outside points lie on top.
    p.setBrush(QColor(255, 0, 0));
    p.drawRects(outside);
    // Ending the clip here lets the frame and the legend reach the plot's edge.
    p.restore();
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(Qt::black, 0.8));
    p.drawRect(plot);

    // Legend, top left inside the frame.
    struct Entry {
        QString text;
        int kind;  // 0 points, 1 line, 2 area
        QColor colour;
    };
    // Points and limits always appear. A reference adds its line and its band, and the red entry
    // is added only when the verdict is Fail.
    std::vector<Entry> legend{{TranslateText(QStringLiteral("Kennlinie")), 0, QColor(0, 0, 255)},
                              {TranslateText(QStringLiteral("Grenzen")), 1, in.limitColour}};
    if (in.reference) {
        legend.push_back({TranslateText(QStringLiteral("Referenz")) + QStringLiteral(": ") +
                              FileNameOf(in.reference->curve.file),
                          1, refColour});
        legend.push_back({TranslateText(QStringLiteral("Toleranzband")) + QStringLiteral(" ±") +
                              DecimalText(in.reference->comparison.rule.tolerancePercent, 1, in.decimalMark) + QStringLiteral(" %"),
                          2, bandColour});
        if (in.reference->comparison.verdict == TVerdict::Fail)
            legend.push_back({TranslateText(QStringLiteral("außerhalb der Toleranz")), 0, QColor(255, 0, 0)});
    }
    double w = 0;
    for (const Entry& e : legend) w = std::max(w, fm.horizontalAdvance(e.text));
    // The extra 30 covers the symbol, 12 ± 7 from the left, and the text starting at 24. The
    // height is 11 per entry plus 6.
    const QRectF lb(plot.left() + 6, plot.top() + 6, w + 30, legend.size() * 11.0 + 6);
    p.fillRect(lb, Qt::white);
    p.setPen(QPen(Qt::black, 0.4));
    p.drawRect(lb);
    p.setFont(small);
    for (std::size_t k = 0; k < legend.size(); ++k) {
        const Entry& e = legend[k];
        const double cy = lb.top() + 8.5 + 11.0 * double(k);
        const QPointF sym(lb.left() + 12, cy);
        // Kind 0 is a 3 pt square, kind 1 a 14 pt line, and anything else a 14 × 6 filled area.
        if (e.kind == 0) p.fillRect(QRectF(sym.x() - 1.5, cy - 1.5, 3, 3), e.colour);
        else if (e.kind == 1) {
            p.setPen(QPen(e.colour, 1.0));
            p.drawLine(sym - QPointF(7, 0), sym + QPointF(7, 0));
        } else p.fillRect(QRectF(sym.x() - 7, cy - 3, 14, 6), e.colour);
        p.setPen(Qt::black);
        p.drawText(QPointF(lb.left() + 24, cy + fm.ascent() / 2 - 1), e.text);
    }
}

}  // namespace orvex
