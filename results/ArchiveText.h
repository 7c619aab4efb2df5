#pragma once
// The archive's list as CSV text: the tool's (";" and a decimal point, for scripts)
// and the archive window's export (the station's separator and decimal mark).
#include "ArchiveSeries.h"

namespace orvex {

// "2026-12-13T05:12:01+01:00", the offset written also where it is zero.
QString SavedAtText(const QDateTime& utc, int offsetSeconds);
// Shortest text that reads back as the same double; empty for a figure not reached.
QString FullNumber(double v, QChar decimalMark = u'.');
QString FullNumber(const std::optional<double>& v, QChar decimalMark = u'.');
// A field holding the separator, a quote or a line break, quoted as CSV does.
QString CsvField(const QString& text, QChar separator);
QString ArchiveListHeader(QChar separator);
QString ArchiveListLine(const TArchiveSeries& s, QChar separator, QChar decimalMark);

}  // namespace orvex
