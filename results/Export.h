#pragma once
// The result files of a measurement series, as bytes: small functions from one
// snapshot of the characteristic store to the file's content. No window, no disk: the
// save writes them through the safe write.
#include <QByteArray>
#include <QDate>
#include <QImage>
#include <QString>

#include <functional>
#include <vector>

namespace orvex {

// The stored points as one consistent copy, oldest first, with the units stored with them.
struct TSeriesSnapshot {
    std::vector<double> U, I;
    QString EinheitU, EinheitI;
    int Count() const { return int(U.size()); }
};

// Factors to volt and ampere by the unit text, the letters A to Z compared without case.
double VoltFactor(const QString& unit);
double AmpereFactor(const QString& unit);
// Values from one pair of units into another, the same volts and amperes: points stored
// in one range's units drawn on the axes of another.
void ConvertUnits(std::vector<double>& U, std::vector<double>& I, const QString& fromU, const QString& fromI,
                  const QString& toU, const QString& toI);
// "0.000000E+0" with the given decimal mark: 1234.5 -> "1,234500E+3".
QString ScientificText(double value, QChar decimalMark);

// The characteristic in volt and ampere (TOPIC carries the test's title).
QByteArray CrvBytes(const TSeriesSnapshot& s, const QString& title, const QDate& date, QChar decimalMark);
// The points in the display's units, 8 decimals, one line per point under a header.
QByteArray CsvBytes(const TSeriesSnapshot& s, QChar separator, QChar decimalMark);

// A spreadsheet (Excel 97-2003, BIFF8 in an OLE2 compound file): a title row with the
// two column names, then one row per point; a cell is a number (right-aligned) when its
// text, formatted with `decimals`, reads as one, else text (left-aligned). `progress`
// (rows done, rows in all) may be called during long exports.
QByteArray XlsBytes(const TSeriesSnapshot& s, int decimals, QChar decimalMark,
                    const std::function<void(int, int)>& progress = {});
// The BIFF8 workbook stream alone (what the compound file holds as "Workbook").
QByteArray XlsWorkbookStream(const TSeriesSnapshot& s, int decimals, QChar decimalMark,
                             const std::function<void(int, int)>& progress = {});

// A baseline colour JPEG at the given quality; empty when the encoder refuses.
QByteArray JpegBytes(const QImage& image, int quality = 90);

// A file name part the operator typed: refused when it could reach outside the data
// folder or is no name at all ("/", a control character, "." or "..").
bool SafeNamePart(const QString& name);
// A data folder chosen in the dialog: separators at the end removed, doubled ones
// reduced (a network path keeps its leading "//"); "/" stays "/".
QString NormalisedFolder(const QString& path);

}  // namespace orvex
