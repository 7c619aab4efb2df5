#pragma once
// One archived measurement series as it is stored and read back: a plain record that
// the archive, its tool, its window and the report share. Volts and amperes, full
// double precision; a figure the series does not reach is empty.
#include "Figures.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace orvex {

struct TArchiveSeries {
    QString id;            // UUID without braces; the same id is stored once
    QString station;       // [ARCHIV] Station, default host name (+ "_" + first parameter)
    QDateTime savedAt;     // UTC
    int utcOffsetSeconds = 0;  // the station's local offset at the save
    QString test;          // test name
    int number = 0;        // running number
    QString title;         // title lines, joined by a line feed
    QString stem, folder;  // file stem and data folder of the result files
    // The settings in force, as the operator saw them.
    QString element, polarity, voltageRange, currentRange, limits, rate, setpoint;
    double sampleHz = 0;
    qint64 recordLength = 0;
    QString scopeSerial, scopeCalibration;
    QString unitU, unitI;  // the display's units of the series
    double figureAmpere = 1e-3;  // I_K
    std::vector<double> U, I;    // the characteristic, volt and ampere, oldest first
    int pointCount = 0;          // also where a list leaves the points out
    // The reference the series was judged against (empty file: none).
    QString referenceFile;
    std::vector<double> refU, refI;
    std::optional<double> tolerancePercent;
    QString verdict;  // "i.O.", "n.i.O." or empty
    std::optional<double> largestPercent, largestAtAmpere;
    TFigures figures;
    // Test name, running number and the point values as a CRV holds them: a CRV
    // imported twice, or imported after the program archived it, is the same series.
    QString fingerprint;
};

// The columns of a list: everything but the points.
struct TArchiveFilter {
    QString text;          // part of the test name or title, any case
    QDateTime since, until;  // invalid: open
    QString station;
    QString verdict;       // "i.O.", "n.i.O." or empty: any
};

// Test name, number and points as the CRV writes them ("0.000000E+0").
QString SeriesFingerprint(const QString& test, int number, const std::vector<double>& volt,
                          const std::vector<double>& ampere);
QString NewSeriesId();

}  // namespace orvex
