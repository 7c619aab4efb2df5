#pragma once
// The report of an archived series: the record as the save stored it, brought back into
// the report's terms (points in their display units, settings, figures, reference).
#include "ArchiveSeries.h"
#include "Report.h"

namespace orvex {

// `referenceMinPercent`: the share of the current range below which a point is not
// judged against the reference (the station's ReferenzMinStromProzent).
TReportInput ReportInputOf(const TArchiveSeries& s, QChar decimalMark, double referenceMinPercent = 5);

}  // namespace orvex
