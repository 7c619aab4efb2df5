#pragma once
// Where the archive lives and what it names, from the [ARCHIV] keys: the program reads
// them through its INI accessors, the command-line tool from the file read-only.
#include <QString>

#include <functional>
#include <optional>

namespace orvex {

struct TArchiveConfig {
    QString target;      // an SQLite file or a libpq connection URI
    QString folder;      // Archivpath: reference files made from archived series
    QString file;        // the SQLite file (also beside the server's outbox)
    QString outboxFile;  // beside `file`
    double figureAmpere = 1e-3;
    QString station;
    QString error;       // a setting that cannot be used (the archive stays off)
};

// `value(section, key, default)` reads one key. `archivPath` is the path table's
// Archivpath; `firstParameter` the program's first command-line parameter.
TArchiveConfig ArchiveConfigOf(const std::function<QString(const QString&, const QString&, const QString&)>& value,
                               const QString& archivPath, const QString& firstParameter);

}  // namespace orvex
