#pragma once
// Existing CRV files into the archive: test name and running number from the file name
// (<test>_<nnnn>.crv), the title from TOPIC, the day from DATE (00:00 local time), the
// points as they stand (either decimal mark). No window here.
#include "Archive.h"

#include <QByteArray>

namespace orvex {

// The series a CRV file holds, or empty with the reason it is refused.
std::optional<TArchiveSeries> SeriesOfCrv(const QByteArray& bytes, const QString& fileName, double figureAmpere,
                                          QString* reason);

enum class TImportResult { Imported, AlreadyThere, Refused, Failed };
// One file: "already there" when a series of the same test, number and point values
// is archived (imported before, or archived by the program at its save).
TImportResult ImportCrvFile(TArchive& archive, const QString& path, const QString& station, double figureAmpere,
                            QString* reason);

}  // namespace orvex
