// The test report: page 1 (header, chart, settings, figures, verdict) and the pages of
// the points' table, painted in points (1/72 inch) on any paged device.
#include "Report.h"

#include "Translate.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QGlyphRun>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace orvex {
namespace {

constexpr int kRowsPerPage = 60;
constexpr double kRowHeight = 11;  // points; smaller where a printer's margins leave less

QFont reportFont(double size, bool bold = false, bool mono = false)
{
    QFont f;
    f.setFamilies(mono ? QStringList{QStringLiteral("DejaVu Sans Mono"), QStringLiteral("Courier New")}
                       : QStringList{QStringLiteral("DejaVu Sans"), QStringLiteral("Arial")});
    f.setStyleHint(mono ? QFont::Monospace : QFont::SansSerif);
    f.setPixelSize(int(std::lround(size)));
    f.setBold(bold);
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferNoHinting);  // outlines for a PDF, not pixels
    return f;
}

// The axis of the chart: a range and the step of its grid.
struct TAxis {
    double lo = 0, hi = 1, step = 0.1;
    int decimals = 1;
};

// The range in force when known (as on the screen), widened to every point.
TAxis makeAxis(double fullScale, bool symmetric, const std::vector<double>& values)
{
    double top = fullScale > 0 ? fullScale : 0;
    for (double v : values)
        if (std::isfinite(v)) top = std::max(top, std::fabs(v));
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
    a.hi = std::ceil(top / step - 1e-9) * step * 1.02;
    a.lo = symmetric ? -a.hi : -0.02 * a.hi;
    for (double v : values)
        if (std::isfinite(v) && v < a.lo) a.lo = std::floor(v / step) * step;
    a.decimals = std::max(0, int(-std::floor(std::log10(step) + 1e-9)));
    return a;
}

class TReportPainter {
public:
    TReportPainter(const TReportInput& in, QPainter& p, QSizeF area)
        : in_(in), p_(p), area_(area), mark_(in.decimalMark),
          pages_(ReportPageCount(in.points.Count())),
          rowHeight_(std::min(kRowHeight, (area.height() - 70) / kRowsPerPage))
    {
    }

    void FirstPage()
    {
        double y = header();
        const double chartHeight = std::min(330.0, area_.height() * 0.42);
        chart(QRectF(0, y, area_.width(), chartHeight));
        y += chartHeight + 14;
        const double half = area_.width() * 0.54;
        settings(QRectF(0, y, half - 12, 0));
        const double afterFigures = figures(QRectF(half, y, area_.width() - half, 0));
        verdict(QRectF(half, afterFigures + 8, area_.width() - half, 104));
        footer(1);
    }

    // Page 2 onwards: rows `first` … `first + kRowsPerPage - 1`.
    void TablePage(int page, int first)
    {
        runningHeader();
        const QFont mono = reportFont(8.5, false, true);
        const QFont bold = reportFont(8.5, true, true);
        const int n = std::min(kRowsPerPage, in_.points.Count() - first);
        double y = 34;
        p_.setPen(Qt::black);
        p_.setFont(bold);
        p_.drawText(QPointF(0, y), row(TranslateText(QStringLiteral("Nr.")), QStringLiteral("U (") + in_.points.EinheitU + u')',
                                       QStringLiteral("I (") + in_.points.EinheitI + u')'));
        p_.setPen(QPen(Qt::black, 0.5));
        p_.drawLine(QPointF(0, y + 3), QPointF(area_.width(), y + 3));
        p_.setFont(mono);
        // The rows as one run of glyphs: a fixed-width font needs no shaping, and one
        // call per page keeps the PDF engine's work per glyph small (a third of the
        // time of a text call per row at 10,000 points). A row with any other sign
        // than digits, "-" and the decimal mark is drawn as text.
        const QRawFont raw = QRawFont::fromFont(mono);
        const QString alphabet = QStringLiteral("0123456789-") + mark_;
        const QList<quint32> glyphOf = raw.glyphIndexesForString(alphabet);
        const double advance = raw.advancesForGlyphIndexes(glyphOf.mid(0, 1)).value(0).x();
        QList<quint32> glyphs;
        QList<QPointF> at;
        glyphs.reserve(n * 40);
        at.reserve(n * 40);
        for (int k = 0; k < n; ++k) {
            y += rowHeight_;
            const int i = first + k;
            const QString r = row(QString::number(i + 1), DecimalText(in_.points.U[i], in_.decimals, mark_),
                                  DecimalText(in_.points.I[i], in_.decimals, mark_));
            const qsizetype start = glyphs.size();
            bool plain = true;
            for (qsizetype c = 0; c < r.size() && plain; ++c) {
                const char16_t ch = r[c].unicode();
                const qsizetype g = ch >= u'0' && ch <= u'9' ? ch - u'0' : ch == u'-' ? 10 : r[c] == mark_ ? 11 : -1;
                if (g >= 0) {
                    glyphs << glyphOf[g];
                    at << QPointF(double(c) * advance, y);
                } else plain = r[c] == u' ';
            }
            if (plain) continue;
            glyphs.resize(start);
            at.resize(start);
            p_.drawText(QPointF(0, y), r);
        }
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        run.setPositions(at);
        p_.drawGlyphRun(QPointF(0, 0), run);
        footer(page);
    }

private:
    // One row of the table in a fixed-width font: the columns right-aligned by blanks.
    static QString row(const QString& nr, const QString& u, const QString& i)
    {
        return nr.rightJustified(7) + u.rightJustified(22) + i.rightJustified(22);
    }

    void text(double x, double y, const QString& t, const QFont& f, QColor c = Qt::black)
    {
        p_.setFont(f);
        p_.setPen(c);
        p_.drawText(QPointF(x, y), t);
    }

    double header()
    {
        text(0, 16, TranslateText(QStringLiteral("Prüfbericht")), reportFont(16, true));
        text(area_.width() - QFontMetricsF(reportFont(9)).horizontalAdvance(in_.stem), 16, in_.stem, reportFont(9));
        p_.setPen(QPen(Qt::black, 0.8));
        p_.drawLine(QPointF(0, 22), QPointF(area_.width(), 22));
        const QFont label = reportFont(8.5, true), value = reportFont(8.5);
        const double half = area_.width() / 2, step = 12.5;
        double labelWidth = 0;
        for (const char* l : {"Programm", "Station", "Datum", "Testname", "Titel", "Oszilloskop", "Seriennummer",
                              "Kalibrierdatum"})
            labelWidth = std::max(labelWidth, QFontMetricsF(label).horizontalAdvance(TranslateText(QString::fromUtf8(l))));
        labelWidth += 10;
        double y = 36;
        auto pair = [&](double x, const QString& l, const QString& v) {
            text(x, y, l, label);
            text(x + labelWidth, y, v, value);
        };
        const QString number = TranslateText(QStringLiteral("Nr.")) + u' ' + QString::number(in_.number);
        pair(0, TranslateText(QStringLiteral("Programm")), in_.program);
        pair(half, TranslateText(QStringLiteral("Oszilloskop")), in_.scopeName);
        y += step;
        pair(0, TranslateText(QStringLiteral("Station")), in_.station);
        pair(half, TranslateText(QStringLiteral("Seriennummer")), in_.scopeSerial);
        y += step;
        pair(0, TranslateText(QStringLiteral("Datum")), in_.savedAt.toString(QStringLiteral("dd.MM.yyyy  HH:mm:ss")));
        pair(half, TranslateText(QStringLiteral("Kalibrierdatum")), in_.scopeCalibration);
        y += step;
        pair(0, TranslateText(QStringLiteral("Testname")), in_.testName + QStringLiteral(", ") + number);
        for (int k = 0; k < in_.titleLines.size(); ++k) {
            y += step;
            if (k == 0) text(0, y, TranslateText(QStringLiteral("Titel")), label);
            text(labelWidth, y, in_.titleLines[k], value);
        }
        return y + 12;
    }

    void runningHeader()
    {
        const QFont f = reportFont(8.5);
        text(0, 10, TranslateText(QStringLiteral("Prüfbericht")) + QStringLiteral("  ") + in_.stem, reportFont(8.5, true));
        const QString right = in_.testName + QStringLiteral("  ") + in_.savedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        text(area_.width() - QFontMetricsF(f).horizontalAdvance(right), 10, right, f);
        p_.setPen(QPen(Qt::black, 0.5));
        p_.drawLine(QPointF(0, 14), QPointF(area_.width(), 14));
    }

    void footer(int page)
    {
        const QFont f = reportFont(8);
        const QString t = TranslateText(QStringLiteral("Seite %1 von %2")).arg(page).arg(pages_);
        text((area_.width() - QFontMetricsF(f).horizontalAdvance(t)) / 2, area_.height() - 2, t, f);
        text(0, area_.height() - 2, in_.program, f, Qt::darkGray);
    }

    // The characteristic as vectors: frame, grid, labels, units, band, reference, limit
    // lines, points; a legend that names what is drawn.
    void chart(const QRectF& box)
    {
        const TSeriesSnapshot& s = in_.points;
        const TReportSettings& st = in_.settings;
        const QFont small = reportFont(7.5);
        const QFontMetricsF fm(small);
        const QRectF plot = box.adjusted(46, 6, -8, -30);
        const TAxis ax = makeAxis(st.voltageFullScale, st.alternating, s.U);
        const TAxis ay = makeAxis(st.currentFullScale, st.alternating, s.I);
        auto px = [&](double x, double y) {
            return QPointF(plot.left() + (x - ax.lo) / (ax.hi - ax.lo) * plot.width(),
                           plot.bottom() - (y - ay.lo) / (ay.hi - ay.lo) * plot.height());
        };
        p_.fillRect(plot, Qt::white);
        // Grid and labels.
        p_.setFont(small);
        const QPen grid(QColor(128, 128, 128), 0.3, Qt::DotLine);
        for (double v = std::ceil(ax.lo / ax.step - 1e-9) * ax.step; v <= ax.hi + 1e-12; v += ax.step) {
            const double x = px(v, 0).x();
            p_.setPen(grid);
            p_.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
            const QString t = DecimalText(std::fabs(v) < ax.step * 1e-6 ? 0.0 : v, ax.decimals, mark_);
            p_.setPen(Qt::black);
            p_.drawText(QPointF(x - fm.horizontalAdvance(t) / 2, plot.bottom() + fm.ascent() + 3), t);
        }
        for (double v = std::ceil(ay.lo / ay.step - 1e-9) * ay.step; v <= ay.hi + 1e-12; v += ay.step) {
            const double y = px(0, v).y();
            p_.setPen(grid);
            p_.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
            const QString t = DecimalText(std::fabs(v) < ay.step * 1e-6 ? 0.0 : v, ay.decimals, mark_);
            p_.setPen(Qt::black);
            p_.drawText(QPointF(plot.left() - fm.horizontalAdvance(t) - 4, y + fm.ascent() / 2 - 1), t);
        }
        const QFont unitFont = reportFont(8.5, true);
        p_.setFont(unitFont);
        p_.drawText(QRectF(plot.left(), plot.bottom() + 14, plot.width(), 14), Qt::AlignHCenter,
                    QStringLiteral("U (") + s.EinheitU + u')');
        p_.save();
        p_.translate(box.left() + 2, plot.center().y());
        p_.rotate(-90);
        p_.drawText(QRectF(-plot.height() / 2, 0, plot.height(), 14), Qt::AlignHCenter, QStringLiteral("I (") + s.EinheitI + u')');
        p_.restore();

        p_.save();
        p_.setClipRect(plot);
        const double fu = VoltFactor(s.EinheitU), fi = AmpereFactor(s.EinheitI);
        const QColor bandColour(222, 222, 222), refColour(110, 110, 110);
        if (in_.reference) {
            // The band: the area where a point is judged inside, in both directions.
            const TReference& r = in_.reference->curve;
            QPainterPath band;
            band.setFillRule(Qt::WindingFill);
            QPolygonF outline, line;
            for (const auto& [volt, ampere] : ReferenceBandOutlines(r, in_.reference->comparison.rule)) {
                if (std::isnan(volt) || std::isnan(ampere)) {
                    band.addPolygon(outline);
                    band.closeSubpath();
                    outline.clear();
                } else outline << px(volt / fu, ampere / fi);
            }
            band.addPolygon(outline);
            for (std::size_t k = 0; k < r.U.size(); ++k) line << px(r.U[k] / fu, r.I[k] / fi);
            p_.setPen(Qt::NoPen);
            p_.setBrush(bandColour);
            p_.drawPath(band);
            p_.setBrush(Qt::NoBrush);
            p_.setPen(QPen(refColour, 0.9));
            p_.drawPolyline(line);
        }
        // Limit lines: the corner of the current and the voltage limit (a rectangle for AC).
        if (st.currentLimit > 0 || st.voltageLimit > 0) {
            const double ug = st.voltageLimit, ig = st.currentLimit;
            QPolygonF limit;
            if (st.alternating) limit << px(-ug, -ig) << px(-ug, ig) << px(ug, ig) << px(ug, -ig) << px(-ug, -ig);
            else limit << px(0, ig) << px(ug, ig) << px(ug, 0);
            p_.setPen(QPen(in_.limitColour, 1.0));
            p_.drawPolyline(limit);
        }
        // Points: one list per colour; a point outside the reference's band in red.
        const double d = 2.6;
        QVector<QRectF> inside, outside;
        inside.reserve(s.Count());
        const std::vector<TJudgement>* judged = in_.reference ? &in_.reference->comparison.points : nullptr;
        // Points closer than a tenth of a mark to one drawn already add nothing to the
        // picture, only to the file (a long series repeats its low currents).
        std::unordered_set<quint64> drawn;
        for (int k = 0; k < s.Count(); ++k) {
            const QPointF c = px(s.U[k], s.I[k]);
            const bool out = judged && std::size_t(k) < judged->size() && (*judged)[std::size_t(k)].judged &&
                             !(*judged)[std::size_t(k)].inside;
            if (!plot.adjusted(-d, -d, d, d).contains(c)) continue;
            const quint64 cell = quint64(std::lround(c.x() * 10 / d)) << 33 | quint64(std::lround(c.y() * 10 / d)) << 1 | quint64(out);
            if (!drawn.insert(cell).second) continue;
            (out ? outside : inside).append(QRectF(c.x() - d / 2, c.y() - d / 2, d, d));
        }
        p_.setPen(Qt::NoPen);
        p_.setBrush(QColor(0, 0, 255));
        p_.drawRects(inside);
        p_.setBrush(QColor(255, 0, 0));
        p_.drawRects(outside);
        p_.restore();
        p_.setBrush(Qt::NoBrush);
        p_.setPen(QPen(Qt::black, 0.8));
        p_.drawRect(plot);

        // Legend, top left inside the frame.
        struct Entry {
            QString text;
            int kind;  // 0 points, 1 line, 2 area
            QColor colour;
        };
        std::vector<Entry> legend{{TranslateText(QStringLiteral("Kennlinie")), 0, QColor(0, 0, 255)},
                                  {TranslateText(QStringLiteral("Grenzen")), 1, in_.limitColour}};
        if (in_.reference) {
            legend.push_back({TranslateText(QStringLiteral("Referenz: ")) +
                                  QFileInfoName(in_.reference->curve.file),
                              1, refColour});
            legend.push_back({TranslateText(QStringLiteral("Toleranzband")) + QStringLiteral(" ±") +
                                  DecimalText(in_.reference->comparison.rule.tolerancePercent, 1, mark_) + QStringLiteral(" %"),
                              2, bandColour});
            if (in_.reference->comparison.verdict == TVerdict::Fail)
                legend.push_back({TranslateText(QStringLiteral("außerhalb der Toleranz")), 0, QColor(255, 0, 0)});
        }
        double w = 0;
        for (const Entry& e : legend) w = std::max(w, fm.horizontalAdvance(e.text));
        const QRectF lb(plot.left() + 6, plot.top() + 6, w + 30, legend.size() * 11.0 + 6);
        p_.fillRect(lb, Qt::white);
        p_.setPen(QPen(Qt::black, 0.4));
        p_.drawRect(lb);
        p_.setFont(small);
        for (std::size_t k = 0; k < legend.size(); ++k) {
            const Entry& e = legend[k];
            const double cy = lb.top() + 8.5 + 11.0 * double(k);
            const QPointF sym(lb.left() + 12, cy);
            if (e.kind == 0) p_.fillRect(QRectF(sym.x() - 1.5, cy - 1.5, 3, 3), e.colour);
            else if (e.kind == 1) {
                p_.setPen(QPen(e.colour, 1.0));
                p_.drawLine(sym - QPointF(7, 0), sym + QPointF(7, 0));
            } else p_.fillRect(QRectF(sym.x() - 7, cy - 3, 14, 6), e.colour);
            p_.setPen(Qt::black);
            p_.drawText(QPointF(lb.left() + 24, cy + fm.ascent() / 2 - 1), e.text);
        }
    }

    static QString QFileInfoName(const QString& path)
    {
        const qsizetype slash = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
        return path.mid(slash + 1);
    }

    // A table of label and value rows under a heading; returns the bottom.
    double table(const QRectF& box, const QString& heading, const std::vector<std::pair<QString, QString>>& rows,
                 double labelWidth)
    {
        text(box.left(), box.top() + 10, heading, reportFont(10, true));
        double y = box.top() + 14;
        p_.setPen(QPen(Qt::black, 0.5));
        p_.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        const QFont label = reportFont(8.5), value = reportFont(8.5, true);
        for (const auto& [l, v] : rows) {
            y += 12.5;
            text(box.left(), y, l, label);
            text(box.left() + labelWidth, y, v, value);
            p_.setPen(QPen(QColor(200, 200, 200), 0.3));
            p_.drawLine(QPointF(box.left(), y + 3), QPointF(box.right(), y + 3));
        }
        return y + 3;
    }

    void settings(const QRectF& box)
    {
        const TReportSettings& s = in_.settings;
        const QString polarity = s.alternating ? TranslateText(QStringLiteral("Wechselspannung"))
                                 : s.negative  ? TranslateText(QStringLiteral("negativ"))
                                               : TranslateText(QStringLiteral("positiv"));
        auto limit = [&](int percent, double value, const QString& unit) {
            return QString::number(percent) + QStringLiteral(" % (") + DecimalText(value, 3, mark_) + u' ' + unit + u')';
        };
        table(box, TranslateText(QStringLiteral("Einstellungen")),
              {{TranslateText(QStringLiteral("Messelement")), s.element},
               {TranslateText(QStringLiteral("Polarität")), polarity},
               {TranslateText(QStringLiteral("Strombereich")), s.currentRange},
               {TranslateText(QStringLiteral("Spannungsbereich")), s.voltageRange},
               {TranslateText(QStringLiteral("Stromlimit")), limit(s.currentLimitPercent, s.currentLimit, in_.points.EinheitI)},
               {TranslateText(QStringLiteral("Spannungslimit")),
                limit(s.voltageLimitPercent, s.voltageLimit, in_.points.EinheitU)},
               {TranslateText(QStringLiteral("Messrate")), s.rate},
               {TranslateText(QStringLiteral("Sollwert")), s.setpoint},
               {TranslateText(QStringLiteral("Abtastrate")), QString::number(s.sampleFrequency, 'f', 0) + QStringLiteral(" Hz")},
               {TranslateText(QStringLiteral("Aufzeichnungslänge")), QString::number(s.recordLength)}},
              100);
    }

    double figures(const QRectF& box)
    {
        const TFigures& f = in_.figures;
        auto volt = [&](const std::optional<double>& v) { return v ? VoltText(*v, mark_) : QString(); };
        const QString ik = AmpereText(in_.figureAmpere, mark_);
        return table(box, TranslateText(QStringLiteral("Kennwerte")),
                     {{TranslateText(QStringLiteral("U bei ")) + ik, volt(f.UK)},
                      {TranslateText(QStringLiteral("U bei ")) + AmpereText(in_.figureAmpere / 10, mark_), volt(f.UK10)},
                      {QStringLiteral("α"), f.Alpha ? DecimalText(*f.Alpha, 1, mark_) : QString()},
                      {TranslateText(QStringLiteral("Leckstrom bei ")) + QStringLiteral("0") + mark_ +
                           QStringLiteral("75 · U"),
                       f.Leak ? AmpereText(*f.Leak, mark_) : QString()}},
                     118);
    }

    void verdict(const QRectF& box)
    {
        const TVerdict v = in_.reference ? in_.reference->comparison.verdict : TVerdict::None;
        const QColor colour = v == TVerdict::Pass ? QColor(0, 150, 0) : v == TVerdict::Fail ? QColor(210, 0, 0) : Qt::gray;
        p_.setPen(QPen(colour, 1.6));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(box);
        // The verdict on the label's line, so that it reads as one line of text.
        text(box.left() + 8, box.top() + 24, TranslateText(QStringLiteral("Urteil")), reportFont(10, true));
        text(box.left() + 80, box.top() + 24, VerdictText(v), reportFont(20, true), colour);
        const QFont f = reportFont(8);
        double y = box.top() + 42;
        auto line = [&](const QString& t) {
            text(box.left() + 8, y, t, f);
            y += 11;
        };
        if (!in_.reference) {
            line(TranslateText(QStringLiteral("Keine Referenzkennlinie geladen")));
            return;
        }
        const TReportReference& r = *in_.reference;
        const TComparison& c = r.comparison;
        line(TranslateText(QStringLiteral("Referenz: ")) + QFileInfoName(r.curve.file));
        line(TranslateText(QStringLiteral("Toleranz")) + QStringLiteral(": ±") + DecimalText(c.rule.tolerancePercent, 1, mark_) +
             QStringLiteral(" %"));
        line(TranslateText(QStringLiteral("Beurteilte Punkte")) + QStringLiteral(": ") + QString::number(c.judged) +
             TranslateText(QStringLiteral(" von ")) + QString::number(in_.points.Count()));
        if (c.judged > 0)
            line(TranslateText(QStringLiteral("Größte Abweichung")) + QStringLiteral(": ") +
                 (c.largestPercent > 0 ? QStringLiteral("+") : QString()) + DecimalText(c.largestPercent, 2, mark_) +
                 QStringLiteral(" %") + TranslateText(QStringLiteral(" bei ")) + AmpereText(c.largestAtAmpere, mark_));
        // Without a verdict, why (too few points judged, none at all).
        if (c.verdict == TVerdict::None) line(VerdictReason(c, true));
    }

    const TReportInput& in_;
    QPainter& p_;
    QSizeF area_;
    QChar mark_;
    int pages_;
    double rowHeight_;
};

}  // namespace

int ReportRowsPerPage() { return kRowsPerPage; }

int ReportPageCount(int points) { return 1 + (std::max(points, 0) + kRowsPerPage - 1) / kRowsPerPage; }

QString VoltText(double volt, QChar mark)
{
    if (std::fabs(volt) >= 1000) return DecimalText(volt / 1000, 3, mark) + QStringLiteral(" kV");
    return DecimalText(volt, 1, mark) + QStringLiteral(" V");
}

bool PaintReport(const TReportInput& in, QPagedPaintDevice& device)
{
    device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(15, 15, 15, 15),
                                     QPageLayout::Millimeter));
    QPainter p;
    if (!p.begin(&device)) return false;
    // Painted in points from the top left corner of the printable area.
    const double scale = device.logicalDpiY() / 72.0;
    const QSizeF area = device.pageLayout().paintRect(QPageLayout::Point).size();
    p.scale(scale, scale);
    p.setRenderHint(QPainter::Antialiasing);
    TReportPainter r(in, p, area);
    r.FirstPage();
    int page = 1;
    for (int first = 0; first < in.points.Count(); first += kRowsPerPage) {
        if (!device.newPage()) {
            p.end();
            return false;
        }
        r.TablePage(++page, first);
    }
    return p.end();
}

QByteArray ReportPdfBytes(const TReportInput& in)
{
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(600);
        pdf.setCreator(in.program);
        pdf.setTitle(TranslateText(QStringLiteral("Prüfbericht")) + u' ' + in.stem);
        if (!PaintReport(in, pdf)) return {};
    }
    return bytes;
}

}  // namespace orvex
