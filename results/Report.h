#pragma once
// The test report of one saved series, as a quality engineer hands it on: A4 portrait,
// page 1 with the header, the characteristic drawn as vectors, the settings, the
// figures and the verdict; then the table of all points with a running header. Built
// from the save's own snapshot, in the current language, with the CSV's number format.
// No window: the same pages go to a PDF (bytes) or to a printer.
#include "Export.h"
#include "FileSet.h"
#include "Figures.h"
#include "Reference.h"

#include <QColor>
#include <QDate>
#include <QDateTime>
#include <QStringList>

#include <optional>

class QPagedPaintDevice;

namespace orvex {

// The settings in force at the save, as the settings panel shows them.
struct TReportSettings {
    QString element;                     // the element's list entry
    bool negative = false;               // negative polarity
    bool alternating = false;            // an AC element: symmetric axes, the limit as a rectangle
    QString currentRange, voltageRange;  // the range entries ("1 mA", "1 kV")
    // Full scales and limits in the units of the points; a full scale of 0 lets the
    // chart's axes follow the points.
    double currentFullScale = 0, voltageFullScale = 0;
    int currentLimitPercent = 0, voltageLimitPercent = 0;
    double currentLimit = 0, voltageLimit = 0;
    QString rate;                        // the rate's list entry
    QString setpoint;                    // as the panel shows it
    double sampleFrequency = 0;          // hertz
    int recordLength = 0;                // samples per record
};

struct TReportReference {
    TReference curve;                    // volt and ampere
    TComparison comparison;              // of the report's points, with the rule it used
};

struct TReportInput {
    TSeriesSnapshot points;              // the save's snapshot
    QString program;                     // name and version
    QString station;
    QDateTime savedAt;
    QString testName;
    int number = 0;                      // the running number
    QString stem;                        // the files' name stem
    QStringList titleLines;
    QString scopeName;
    QString scopeSerial;
    QString scopeCalibration;            // as the header shows it (empty: not known)
    TReportSettings settings;
    double figureAmpere = 1e-3;          // I_K
    TFigures figures;                    // of the points at I_K (Figures.h)
    std::optional<TReportReference> reference;
    QChar decimalMark = u',';
    int decimals = 8;                    // of the points' table, as in the CSV file
    QColor limitColour = Qt::red;
};

// Rows of the points' table on each following page: the report has
// 1 + ceil(points / ReportRowsPerPage()) pages.
int ReportRowsPerPage();
int ReportPageCount(int points);

// Paints every page onto the device (a PDF writer or a printer), A4 portrait; false
// when the device cannot be painted on.
bool PaintReport(const TReportInput& in, QPagedPaintDevice& device);
// The report as a PDF file's bytes; empty when it could not be made.
QByteArray ReportPdfBytes(const TReportInput& in);
// The report as a member of a save's file set. It is made on a thread of its own from
// this call on, beside the other files of the set, and awaited when the set is written.
TFileSetMember ReportFileMember(const QString& path, TReportInput in);

// A voltage with its unit, V below 1 kV, kV from there: "459,3 V", "1,234 kV".
QString VoltText(double volt, QChar decimalMark);

}  // namespace orvex
