#pragma once
// The parts of the report's pages that page 1's chart shares with the rest: the fonts,
// a file's name, and the chart itself.
#include "Report.h"

#include <QFont>
#include <QRectF>

class QPainter;

namespace orvex {

// Sizes in points (the report paints in points); the fixed-width face for tables.
QFont ReportFont(double size, bool bold = false, bool mono = false);
// The name after the last "/" or "\".
QString FileNameOf(const QString& path);
// The characteristic as vectors in `box` (points): frame, grid, labels with the units,
// the reference and its band, the limit lines, the points, and a legend.
void PaintReportChart(QPainter& p, const QRectF& box, const TReportInput& in);

}  // namespace orvex
