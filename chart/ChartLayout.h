#pragma once
// The chart's layout file: the three series' kind and title, never their data.
// Windows-1252 with CR LF, one section per series in the chart's order.
#include <QByteArray>
#include <QString>

namespace orvex {

class TXyChart;

QByteArray ChartLayoutBytes(TXyChart& chart);
// False, and the chart unchanged, unless the text names the three series in their order
// with kinds the chart knows.
bool ApplyChartLayout(TXyChart& chart, const QByteArray& bytes);

// The file itself; read and write errors are the caller's to ignore.
bool LoadChartLayoutFile(TXyChart& chart, const QString& path);
bool SaveChartLayoutFile(TXyChart& chart, const QString& path, QString* error = nullptr);

}  // namespace orvex
