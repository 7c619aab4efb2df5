#pragma once
// The report of an archived series: the record as the save stored it, brought back into
// the report's terms (points in their display units, settings, figures, reference).
#include "ArchiveSeries.h"
#include "Report.h"

namespace orvex {

// How the station judged against a reference (ReferenzMinStromProzent, ReferenzMinPunkte,
// the scope's resolution); the series brings its tolerance and current range.
struct TJudgingSettings {
    double minPercent = 5;
    int minPoints = 3;
    int resolutionBits = 12;
};
TReportInput ReportInputOf(const TArchiveSeries& s, QChar decimalMark, const TJudgingSettings& judging = {});

}  // namespace orvex
