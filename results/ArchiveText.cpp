/*
 * Builds the archive list as CSV text: a header whose column names take the given separator, then
 * one line per series. In each line the free-text fields are quoted where needed, the time carries
 * its UTC offset, and the figures are written in full with the chosen decimal mark.
 */
#include "ArchiveText.h"

#include <QStringList>

#include <charconv>
#include <cstdlib>

namespace orvex {

QString SavedAtText(const QDateTime& utc, int offsetSeconds)
{
    const QDateTime t = utc.toOffsetFromUtc(offsetSeconds);
    // The offset in whole minutes without its sign, split below into hours and minutes. For
    // example, -5400 s gives 90 minutes, written "-01:30", and zero gives "+00:00".
    const int m = std::abs(offsetSeconds) / 60;
    return t.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + (offsetSeconds < 0 ? u'-' : u'+') +
           QStringLiteral("%1:%2").arg(m / 60, 2, 10, QLatin1Char('0')).arg(m % 60, 2, 10, QLatin1Char('0'));
}

QString FullNumber(double v, QChar mark)
{
    char buf[64];
    // With no format given, to_chars writes the shortest text that reads back to the same double,
    // switching to exponent form where that is shorter (1e20 as "1e+20").
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    QString t = QString::fromLatin1(buf, r.ptr - buf);
    if (mark != u'.') t.replace(u'.', mark);
    return t;
}

QString FullNumber(const std::optional<double>& v, QChar mark)
{
    return v ? FullNumber(*v, mark) : QString();
}

QString CsvField(const QString& text, QChar sep)
{
    if (!text.contains(sep) && !text.contains(u'"') && !text.contains(u'\n') && !text.contains(u'\r')) return text;
    // Inner quotes are doubled and the whole field is wrapped, so a"b becomes "a""b".
    return u'"' + QString(text).replace(u'"', QLatin1String("\"\"")) + u'"';
}

QString ArchiveListHeader(QChar sep)
{
    return QStringLiteral("id;station;saved_at;test;number;title;element;points;u_k_v;u_k10_v;alpha;leak_a;verdict")
        .replace(u';', sep);
}

QString ArchiveListLine(const TArchiveSeries& s, QChar sep, QChar mark)
{
    const QStringList f{s.id,
                        CsvField(s.station, sep),
                        SavedAtText(s.savedAt, s.utcOffsetSeconds),
                        CsvField(s.test, sep),
                        QString::number(s.number),
                        CsvField(s.title, sep),
                        CsvField(s.element, sep),
                        QString::number(s.pointCount),
                        FullNumber(s.figures.UK, mark),
                        FullNumber(s.figures.UK10, mark),
                        FullNumber(s.figures.Alpha, mark),
                        FullNumber(s.figures.Leak, mark),
                        s.verdict};
    return f.join(sep);
}

}  // namespace orvex
