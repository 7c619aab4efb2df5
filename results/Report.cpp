// The test report: page 1 (header, chart, settings, figures, verdict) and the pages of
// the points' table, painted in points (1/72 inch) on any paged device. The chart is
// ReportChart.cpp's.
#include "Report.h"

#include "ReportChart.h"

#include "Translate.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRawFont>

#include <algorithm>
#include <cmath>
#include <future>

namespace orvex {
namespace {

// Rows on each table page. ReportPageCount and the page loop in PaintReport both step by this
// value, so the page count and the footers' "of N" stay in step when it changes.
constexpr int kRowsPerPage = 60;
// The constructor caps it at (area height − 70) / kRowsPerPage. On A4 with 15 mm margins the area
// is about 756.9 pt high, which gives 11.45, so 11 holds there.
constexpr double kRowHeight = 11;  // points; smaller where a printer's margins leave less

// Paints onto a painter that is already scaled to points, with (0, 0) at the top left of the
// printable area. It keeps references to the input and the painter, so both must outlive it.
// FirstPage comes first, then one TablePage per 60 points, with page numbers counting up from 2.
class TReportPainter {
public:
    // pages_ is worked out once, only for the footers. rowHeight_ example: for an area 700 pt
    // high, (700 − 70) / 60 = 10.5, so the rows shrink from 11 to 10.5.
    TReportPainter(const TReportInput& in, QPainter& p, QSizeF area)
        : in_(in), p_(p), area_(area), mark_(in.decimalMark),
          pages_(ReportPageCount(in.points.Count())),
          rowHeight_(std::min(kRowHeight, (area.height() - 70) / kRowsPerPage))
    {
    }

    // Laid out top-down. The header returns its bottom, the chart sits below it, the settings fill
    // the left 54 % under the chart, and the figures take the right part. The verdict follows the
    // figures' bottom only.
    void FirstPage()
    {
        double y = header();
        // On A4 the area is 756.9 pt high, and 756.9 × 0.42 ≈ 317.9 is smaller than 330, so the
        // chart gets 317.9 pt.
        const double chartHeight = std::min(330.0, area_.height() * 0.42);
        chart(QRectF(0, y, area_.width(), chartHeight));
        y += chartHeight + 14;
        const double half = area_.width() * 0.54;
        // A height of 0 is enough, because table() uses only the box's top, left and right and
        // grows downward row by row.
        settings(QRectF(0, y, half - 12, 0));
        const double afterFigures = figures(QRectF(half, y, area_.width() - half, 0));
        // The verdict box is always 104 pt high. Its detail lines start at 42 and are 11 apart, so
        // five lines end at baseline 86, inside the frame.
        verdict(QRectF(half, afterFigures + 8, area_.width() - half, 104));
        footer(1);
    }

    // Page 2 onwards: rows `first` … `first + kRowsPerPage - 1`.
    void TablePage(int page, int first)
    {
        // The running header uses y up to 14; the column heading below sits at baseline 34.
        runningHeader();
        const QFont mono = ReportFont(8.5, false, true);
        const QFont bold = ReportFont(8.5, true, true);
        // The last page holds the rest: with 130 points, the pages start at 0, 60 and 120, and the
        // third page gets n = 10.
        const int n = std::min(kRowsPerPage, in_.points.Count() - first);
        double y = 34;
        p_.setPen(Qt::black);
        p_.setFont(bold);
        // The heading goes through row() with the same field widths as the data rows, so its
        // captions end above the right edges of the columns.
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
        // This is the advance of "0", used for every character. Character c of a row sits at c ×
        // advance, so blanks take up their place without a glyph of their own.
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
            // The loop stops at the first character that is neither a mapped sign nor a blank.
            // Blanks only move the position on.
            for (qsizetype c = 0; c < r.size() && plain; ++c) {
                const char16_t ch = r[c].unicode();
                // For example, "7" maps to 7, "-" to 10 and the mark to 11. Any other character,
                // such as a letter, gives −1.
                const qsizetype g = ch >= u'0' && ch <= u'9' ? ch - u'0' : ch == u'-' ? 10 : r[c] == mark_ ? 11 : -1;
                if (g >= 0) {
                    glyphs << glyphOf[g];
                    at << QPointF(double(c) * advance, y);
                } else plain = r[c] == u' ';
            }
            if (plain) continue;
            // Cutting both lists back to where this row started drops the glyphs it had already
            // added. The whole row is then drawn as ordinary text on the same baseline.
            glyphs.resize(start);
            at.resize(start);
            p_.drawText(QPointF(0, y), r);
        }
        // The positions already hold absolute x and baseline y, so the run is drawn at the origin.
        // If every row fell back to text, the run is empty.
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
        // 7 + 22 + 22 = 51 characters. rightJustified without truncation leaves a longer value
        // whole, which pushes the columns after it to the right.
        return nr.rightJustified(7) + u.rightJustified(22) + i.rightJustified(22);
    }

    // Each call sets both the font and the pen. The lines drawn after it set their own pen, so
    // nothing relies on the colour left behind.
    void text(double x, double y, const QString& t, const QFont& f, QColor c = Qt::black)
    {
        p_.setFont(f);
        p_.setPen(c);
        p_.drawText(QPointF(x, y), t);
    }

    // The title sits on the left and the stem is right-aligned on the same baseline, 16. A rule
    // follows at 22, then two columns of label and value pairs from baseline 36, 12.5 apart.
    double header()
    {
        text(0, 16, TranslateText(QStringLiteral("Prüfbericht")), ReportFont(16, true));
        text(area_.width() - QFontMetricsF(ReportFont(9)).horizontalAdvance(in_.stem), 16, in_.stem, ReportFont(9));
        p_.setPen(QPen(Qt::black, 0.8));
        p_.drawLine(QPointF(0, 22), QPointF(area_.width(), 22));
        const QFont label = ReportFont(8.5, true), value = ReportFont(8.5);
        const double half = area_.width() / 2, step = 12.5;
        double labelWidth = 0;
        // The widest translated label among these eight, plus 10, is used by both columns, so all
        // the values line up. Any label added to pair() or to the title rows belongs in this list.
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
        // Each title line gets a row of its own, and only the first carries the label. With two
        // title lines the last baseline is 36 + 5 × 12.5 = 98.5, and the header returns 110.5.
        for (int k = 0; k < in_.titleLines.size(); ++k) {
            y += step;
            if (k == 0) text(0, y, TranslateText(QStringLiteral("Titel")), label);
            text(labelWidth, y, in_.titleLines[k], value);
        }
        return y + 12;
    }

    void runningHeader()
    {
        const QFont f = ReportFont(8.5);
        text(0, 10, TranslateText(QStringLiteral("Prüfbericht")) + QStringLiteral("  ") + in_.stem, ReportFont(8.5, true));
        const QString right = in_.testName + QStringLiteral("  ") + in_.savedAt.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
        text(area_.width() - QFontMetricsF(f).horizontalAdvance(right), 10, right, f);
        p_.setPen(QPen(Qt::black, 0.5));
        p_.drawLine(QPointF(0, 14), QPointF(area_.width(), 14));
    }

    void footer(int page)
    {
        const QFont f = ReportFont(8);
        // For example, the second page of a 130-point report reads as page 2 of 3. The page number
        // is centred and the program name sits left in grey, both on baseline area height − 2.
        const QString t = TranslateText(QStringLiteral("Seite %1 von %2")).arg(page).arg(pages_);
        text((area_.width() - QFontMetricsF(f).horizontalAdvance(t)) / 2, area_.height() - 2, t, f);
        text(0, area_.height() - 2, in_.program, f, Qt::darkGray);
    }

    // The chart between the header and the tables.
    void chart(const QRectF& box) { PaintReportChart(p_, box, in_); }

    // A table of label and value rows under a heading; returns the bottom.
    double table(const QRectF& box, const QString& heading, const std::vector<std::pair<QString, QString>>& rows,
                 double labelWidth)
    {
        // The heading baseline is at top + 10 and its rule at top + 14. Each row lies 12.5 lower
        // with a light rule 3 below its baseline. The 10 settings rows therefore end at top + 142,
        // and the 4 figure rows at top + 67.
        text(box.left(), box.top() + 10, heading, ReportFont(10, true));
        double y = box.top() + 14;
        p_.setPen(QPen(Qt::black, 0.5));
        p_.drawLine(QPointF(box.left(), y), QPointF(box.right(), y));
        const QFont label = ReportFont(8.5), value = ReportFont(8.5, true);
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
        // The result is the percent, then the limit with three decimals and its unit in brackets,
        // in the points' own units.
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
        // A figure that could not be found (an empty optional) leaves its value cell blank.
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
        // Without a reference the verdict is None, and the frame is drawn in grey.
        const TVerdict v = in_.reference ? in_.reference->comparison.verdict : TVerdict::None;
        const QColor colour = v == TVerdict::Pass ? QColor(0, 150, 0) : v == TVerdict::Fail ? QColor(210, 0, 0) : Qt::gray;
        p_.setPen(QPen(colour, 1.6));
        p_.setBrush(Qt::NoBrush);
        p_.drawRect(box);
        // The verdict on the label's line, so that it reads as one line of text.
        text(box.left() + 8, box.top() + 24, TranslateText(QStringLiteral("Urteil")), ReportFont(10, true));
        // The verdict is at x + 80, on the label's baseline, 24.
        text(box.left() + 80, box.top() + 24, VerdictText(v), ReportFont(20, true), colour);
        const QFont f = ReportFont(8);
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
        line(TranslateText(QStringLiteral("Referenz")) + QStringLiteral(": ") + FileNameOf(r.curve.file));
        line(TranslateText(QStringLiteral("Toleranz")) + QStringLiteral(": ±") + DecimalText(c.rule.tolerancePercent, 1, mark_) +
             QStringLiteral(" %"));
        line(TranslateText(QStringLiteral("Beurteilte Punkte")) + QStringLiteral(": ") + QString::number(c.judged) +
             TranslateText(QStringLiteral(" von ")) + QString::number(in_.points.Count()));
        // This line appears only when at least one point was judged. A "+" is added for positive
        // deviations; a negative value carries its own sign from DecimalText.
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

// Exposed so that callers use the same constant as the painter.
int ReportRowsPerPage() { return kRowsPerPage; }

// One first page plus the table pages, rounded up. Negative counts act as 0. Examples: 0 points
// give 1 page, 60 give 2, and 61 give 3.
int ReportPageCount(int points) { return 1 + (std::max(points, 0) + kRowsPerPage - 1) / kRowsPerPage; }

QString VoltText(double volt, QChar mark)
{
    // fabs sends large negative voltages to kV as well: −1500 becomes −1.5 kV, shown with three
    // decimals. Below 1000 V one decimal is shown.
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
    // This loop makes ReportPageCount − 1 further pages, so the last footer's "of N" matches the
    // page count.
    for (int first = 0; first < in.points.Count(); first += kRowsPerPage) {
        // The painter is ended before returning, so it is not left active on the device.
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
        // The buffer and the writer live in this inner block, so both are gone before the bytes
        // are returned. A failed paint returns an empty array, which the file set member treats as
        // an error.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        // This fixes the scale PaintReport applies at 600 / 72.
        pdf.setResolution(600);
        pdf.setCreator(in.program);
        pdf.setTitle(TranslateText(QStringLiteral("Prüfbericht")) + u' ' + in.stem);
        if (!PaintReport(in, pdf)) return {};
    }
    return bytes;
}

TFileSetMember ReportFileMember(const QString& path, TReportInput in)
{
    // QPainter on a PDF writer may work off the window's thread; the input is the
    // thread's own copy.
    std::shared_future<QByteArray> made =
        std::async(std::launch::async, [in = std::move(in)] { return ReportPdfBytes(in); }).share();
    return {path, [made, path](QByteArray& bytes, QString& error) {
                bytes = made.get();
                // Only an empty result counts as failure; the error message names the path.
                if (!bytes.isEmpty()) return true;
                error = TranslateText(QStringLiteral("Prüfbericht konnte nicht erstellt werden")) + QStringLiteral(": ") + path;
                return false;
            }};
}

}  // namespace orvex
