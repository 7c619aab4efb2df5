/*
 * Turns the kind and title of the chart's three series into INI text and back, and reads or writes
 * that text as a file. Saving builds the text with ChartLayoutBytes and writes it through
 * SafeWriteFile. Loading reads the whole file and hands it to ApplyChartLayout, which either takes
 * all three sections or none.
 */
#include "ChartLayout.h"

#include "IniFile.h"
#include "SafeFile.h"
#include "XyChart.h"

#include <QFile>

namespace orvex {
namespace {

// Loading checks each section's Name against these, in the chart's series order.
const char* const kNames[3] = {"XY", "Grenzen", "Kennlinie"};

// Any kind other than Points, Band included, is written as FastLine.
QString kindText(TChartSeries::Kind k) { return k == TChartSeries::Kind::Points ? "Points" : "FastLine"; }

QString section(int k) { return QStringLiteral("Series%1").arg(k); }

}  // namespace

QByteArray ChartLayoutBytes(TXyChart& chart)
{
    IniFile ini;
    for (int k = 0; k < 3; ++k) {
        const TChartSeries& s = chart.Series(k);
        ini.writeString(section(k), QStringLiteral("Name"), QString::fromLatin1(kNames[k]));
        ini.writeString(section(k), QStringLiteral("Kind"), kindText(s.kind));
        ini.writeString(section(k), QStringLiteral("Title"), s.title);
    }
    return ini.bytes();
}

bool ApplyChartLayout(TXyChart& chart, const QByteArray& bytes)
{
    IniFile ini;
    ini.loadBytes(bytes);
    // All three sections are parsed into these first. The chart is changed only after every
    // section passes, so a bad third section leaves the first two untouched.
    TChartSeries::Kind kinds[3];
    QString titles[3];
    for (int k = 0; k < 3; ++k) {
        if (ini.value(section(k), QStringLiteral("Name")) != QString::fromLatin1(kNames[k])) return false;
        const QString kind = ini.readString(section(k), QStringLiteral("Kind"), QString());
        if (kind == QLatin1String("Points")) kinds[k] = TChartSeries::Kind::Points;
        else if (kind == QLatin1String("FastLine")) kinds[k] = TChartSeries::Kind::FastLine;
        else return false;
        // A missing title keeps the series' current one.
        titles[k] = ini.readString(section(k), QStringLiteral("Title"), chart.Series(k).title);
    }
    for (int k = 0; k < 3; ++k) {
        chart.Series(k).kind = kinds[k];
        chart.Series(k).title = titles[k];
    }
    chart.Refresh();
    return true;
}

bool LoadChartLayoutFile(TXyChart& chart, const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) && ApplyChartLayout(chart, f.readAll());
}

bool SaveChartLayoutFile(TXyChart& chart, const QString& path, QString* error)
{
    return SafeWriteFile(path, ChartLayoutBytes(chart), error);
}

}  // namespace orvex
