#pragma once
// The results archive: every saved series in one database, an SQLite file on one
// station or a PostgreSQL server for several, with the same tables. The schema carries
// its version and is brought forward when the archive is opened. A series is stored
// whole in one transaction, once per id. No window here; one object per thread (a
// database connection belongs to the thread that opened it).
#include "ArchiveSeries.h"

#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace orvex {

enum class TStoreResult { Stored, AlreadyThere, Failed };

struct TTrendPoint {
    qint64 savedMs = 0;        // UTC, milliseconds since 1970
    int utcOffsetSeconds = 0;  // the station's
    double value = 0;
    QDateTime savedAtUtc() const { return QDateTime::fromMSecsSinceEpoch(savedMs, Qt::UTC); }
};
struct TTrendStats {
    double mean = 0, sigma = 0;  // sigma of the sample (n - 1); 0 below two values
};
TTrendStats TrendStats(const std::vector<TTrendPoint>& points);

class TArchive {
public:
    static constexpr int SchemaVersion = 1;
    // The figure columns a trend may name.
    static const QStringList& FigureColumns();
    // A libpq connection URI or key=value string reaches a server; anything else is
    // the path of an SQLite file.
    static bool IsServerTarget(const QString& target);

    explicit TArchive(QString target);
    ~TArchive();
    TArchive(const TArchive&) = delete;
    TArchive& operator=(const TArchive&) = delete;

    // Connects (an SQLite file and its folder are made) and migrates; false with the
    // reason when the database cannot be reached or is of a newer program.
    bool open(QString* error = nullptr);
    bool isOpen() const;
    const QString& target() const { return target_; }
    QString lastError() const { return error_; }

    TStoreResult store(const TArchiveSeries& s);
    // Many series in one transaction (an import, a test archive); false when none was stored.
    bool storeAll(const std::vector<TArchiveSeries>& all);
    std::optional<TArchiveSeries> read(const QString& id);
    bool remove(const QString& id);
    // The id of a series with this fingerprint, if one is archived.
    std::optional<QString> findFingerprint(const QString& fingerprint);
    // Ids in the order they were stored.
    std::vector<QString> ids();
    std::optional<qint64> count();
    // The series (without points) that pass the filter, oldest first; `row` is
    // called for each, false on a database error.
    bool list(const TArchiveFilter& f, const std::function<void(const TArchiveSeries&)>& row);
    // One page of the filtered series sorted by a list column (see ListColumns), for a
    // table that fetches on demand; and how many pass the filter.
    bool page(const TArchiveFilter& f, const QString& sortColumn, bool ascending, qint64 offset, int limit,
              std::vector<TArchiveSeries>& out);
    std::optional<qint64> count(const TArchiveFilter& f);
    // The stations that archived series, in alphabetical order.
    QStringList stations();
    static const QStringList& ListColumns();
    // One figure column (see FigureColumns) over the filtered series, oldest first,
    // series that do not reach it left out.
    bool trend(const QString& figure, const TArchiveFilter& f, std::vector<TTrendPoint>& out);

private:
    bool migrate();
    TStoreResult insert(const TArchiveSeries& s);  // inside a transaction
    bool exec(const QString& sql);
    QString target_, connection_, error_;
    bool server_ = false;
};

}  // namespace orvex
