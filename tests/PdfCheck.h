#pragma once
// Reading a written report back with poppler (poppler-utils): its text as laid out, the
// rows of its points' table, its raster images, page 1 as pixels.
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

namespace pdfcheck {

inline QString run(const QString& tool, const QStringList& args)
{
    QProcess p;
    p.start(tool, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline bool available() { return QProcess::execute("pdftotext", {"-v"}) == 0; }

inline QString text(const QString& pdf) { return run("pdftotext", {"-layout", pdf, "-"}); }

// The rows "number U I" of the points' table, blanks made single.
inline QStringList pointRows(const QString& text)
{
    QStringList rows;
    const QRegularExpression row(R"(^\s*(\d+)\s+(-?\d+,\d{8})\s+(-?\d+,\d{8})\s*$)", QRegularExpression::MultilineOption);
    for (auto it = row.globalMatch(text); it.hasNext();) rows << it.next().captured(0).simplified();
    return rows;
}

// The raster images the file holds (`pdfimages -list` without its two header lines).
inline int rasterImages(const QString& pdf)
{
    return int(run("pdfimages", {"-list", pdf}).split('\n', Qt::SkipEmptyParts).size()) - 2;
}

// Page 1 at 72 dpi: one pixel per point.
inline QImage firstPage(const QString& pdf)
{
    QTemporaryDir dir;
    run("pdftoppm", {"-png", "-r", "72", "-f", "1", "-l", "1", "-singlefile", pdf, dir.filePath("p1")});
    return QImage(dir.filePath("p1.png"));
}

// The blue characteristic points of page 1 lie inside the chart's frame: a dark frame
// line left of them and below them. False when there are none.
inline bool bluePointsInsideFrame(const QImage& page)
{
    QRect blue;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x) {
            const QColor c = page.pixelColor(x, y);
            if (c.blue() > 180 && c.red() < 90 && c.green() < 90) blue |= QRect(x, y, 1, 1);
        }
    if (blue.width() * blue.height() < 100) return false;
    auto dark = [&](int x, int y) { return page.valid(x, y) && qGray(page.pixel(x, y)) < 110; };
    bool left = false, below = false;
    for (int x = blue.left() - 1; x > 0 && !left; --x) left = dark(x, blue.center().y());
    for (int y = blue.bottom() + 1; y < page.height() && !below; ++y)
        below = dark(blue.center().x(), y) && dark(blue.center().x() + 3, y) && dark(blue.center().x() - 3, y);
    return left && below;
}

// Pixels of the reference's tolerance band on page 1.
inline int bandPixels(const QImage& page)
{
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x < page.width(); ++x)
            if (page.pixel(x, y) == qRgb(222, 222, 222)) ++n;
    return n;
}

}  // namespace pdfcheck
