/*
 * Keeps measured series in one archive, either an SQLite file or a PostgreSQL server, chosen once
 * in the constructor from the target text. Each instance registers its own named Qt connection,
 * and every method looks the connection up by that name. open() connects, sets the journal or
 * session options and brings the schema up to SchemaVersion. store() and storeAll() wrap insert()
 * in a transaction, and insert() writes a row in series plus one row of point blobs in
 * series_points. read(), list(), page(), count(), trend() and stations() query back, sharing
 * FilterClause for their WHERE text; SeriesFingerprint hashes a series so findFingerprint() can
 * spot the same measurement stored again.
 */
#include "Archive.h"

#include "Export.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <QVariant>

#include <libpq-fe.h>

#include <atomic>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvex {
namespace {

// The point blobs are raw memcpy copies of the host's doubles, so this pins the byte order: a file
// written on one host reads the same on another.
static_assert(std::endian::native == std::endian::little, "points are stored as little-endian doubles");

// Copies the vector's bytes as they are, for example 3 doubles give a 24-byte blob; an empty
// vector gives an empty blob, and memcpy is skipped because data() may then be null.
QByteArray DoublesBlob(const std::vector<double>& v)
{
    QByteArray b(qsizetype(v.size() * sizeof(double)), Qt::Uninitialized);
    if (!v.empty()) std::memcpy(b.data(), v.data(), std::size_t(b.size()));
    return b;
}

// The count is the size divided by 8 and rounded down, so a 20-byte blob yields 2 doubles and its
// last 4 bytes are ignored.
std::vector<double> BlobDoubles(const QByteArray& b)
{
    std::vector<double> v(std::size_t(b.size()) / sizeof(double));
    if (!v.empty()) std::memcpy(v.data(), b.constData(), v.size() * sizeof(double));
    return v;
}

// An empty optional becomes a null QVariant that still carries the double type, so the driver
// binds SQL NULL to the DOUBLE PRECISION column.
QVariant Optional(const std::optional<double>& v)
{
    return v ? QVariant(*v) : QVariant(QMetaType::fromType<double>());
}

// SQL NULL maps back to nullopt; any other value is read as a double.
std::optional<double> OptionalOf(const QVariant& v)
{
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

// The columns of a series row, in the order the insert binds them and a list reads them.
const char* const SeriesColumns =
    "id, station, saved_ms, utc_offset_s, test, number, title, stem, folder, element, polarity, u_range, i_range, "
    "limits, rate, setpoint, sample_hz, record_length, scope_serial, scope_calibration, unit_u, unit_i, figure_a, "
    "points, u_k_v, u_k10_v, alpha, leak_a, reference_file, tolerance_pct, verdict, largest_pct, largest_at_a, "
    "fingerprint";
// Must equal the number of names in SeriesColumns; insert() builds that many placeholders from it,
// and its value list and ReadSeriesRow's reads follow the same order.
constexpr int SeriesColumnCount = 34;

void ReadSeriesRow(const QSqlQuery& q, TArchiveSeries& s)
{
    int c = 0;
    s.id = q.value(c++).toString();
    s.station = q.value(c++).toString();
    // saved_ms holds UTC milliseconds since the epoch; the local offset at saving time is kept
    // apart in utc_offset_s.
    s.savedAt = QDateTime::fromMSecsSinceEpoch(q.value(c++).toLongLong(), Qt::UTC);
    s.utcOffsetSeconds = q.value(c++).toInt();
    s.test = q.value(c++).toString();
    s.number = q.value(c++).toInt();
    s.title = q.value(c++).toString();
    s.stem = q.value(c++).toString();
    s.folder = q.value(c++).toString();
    s.element = q.value(c++).toString();
    s.polarity = q.value(c++).toString();
    s.voltageRange = q.value(c++).toString();
    s.currentRange = q.value(c++).toString();
    s.limits = q.value(c++).toString();
    s.rate = q.value(c++).toString();
    s.setpoint = q.value(c++).toString();
    s.sampleHz = q.value(c++).toDouble();
    s.recordLength = q.value(c++).toLongLong();
    s.scopeSerial = q.value(c++).toString();
    s.scopeCalibration = q.value(c++).toString();
    s.unitU = q.value(c++).toString();
    s.unitI = q.value(c++).toString();
    s.figureAmpere = q.value(c++).toDouble();
    s.pointCount = q.value(c++).toInt();
    s.U.clear();
    s.I.clear();
    s.figures.UK = OptionalOf(q.value(c++));
    s.figures.UK10 = OptionalOf(q.value(c++));
    s.figures.Alpha = OptionalOf(q.value(c++));
    s.figures.Leak = OptionalOf(q.value(c++));
    s.referenceFile = q.value(c++).toString();
    s.tolerancePercent = OptionalOf(q.value(c++));
    s.verdict = q.value(c++).toString();
    s.largestPercent = OptionalOf(q.value(c++));
    s.largestAtAmpere = OptionalOf(q.value(c++));
    s.fingerprint = q.value(c++).toString();
}

// A filter as a WHERE clause with its values in binding order.
QString FilterClause(const TArchiveFilter& f, QVariantList& values, bool server)
{
    // Each condition appends its values to values in the order of its question marks, so the
    // caller binds them in that same order after the clause is built.
    QStringList parts;
    if (!f.text.isEmpty()) {
        QString t = f.text.toLower();
        // The backslash is escaped first so the escapes added for % and _ are not doubled: "50%_a"
        // becomes "50\%\_a", then it is wrapped below as "%50\%\_a%".
        t.replace(u'\\', QLatin1String("\\\\")).replace(u'%', QLatin1String("\\%")).replace(u'_', QLatin1String("\\_"));
        // Case-blind without a function per row: SQLite's LIKE is, PostgreSQL has ILIKE.
        parts << (server ? QStringLiteral("(test ILIKE ? ESCAPE '\\' OR title ILIKE ? ESCAPE '\\')")
                         : QStringLiteral("(test LIKE ? ESCAPE '\\' OR title LIKE ? ESCAPE '\\')"));
        // Two copies of the pattern, one each for the test and title placeholders.
        values << u'%' + t + u'%' << u'%' + t + u'%';
    }
    // since is inclusive and until exclusive, so consecutive ranges split the series without
    // overlap.
    if (f.since.isValid()) {
        parts << QStringLiteral("saved_ms >= ?");
        values << f.since.toMSecsSinceEpoch();
    }
    if (f.until.isValid()) {
        parts << QStringLiteral("saved_ms < ?");
        values << f.until.toMSecsSinceEpoch();
    }
    if (!f.station.isEmpty()) {
        parts << QStringLiteral("station = ?");
        values << f.station;
    }
    if (!f.verdict.isEmpty()) {
        parts << QStringLiteral("verdict = ?");
        values << f.verdict;
    }
    // No condition gives an empty string, so the callers' "FROM series%2" stays valid; otherwise
    // the clause brings its own leading space.
    return parts.isEmpty() ? QString() : QStringLiteral(" WHERE ") + parts.join(QLatin1String(" AND "));
}

// Qt's PostgreSQL driver takes host, port, database and user as fields and the rest
// as options; libpq parses the URI (every form it accepts) into them.
bool ApplyServerTarget(QSqlDatabase& db, const QString& target, QString* error)
{
    // PQconninfoParse accepts both the URI form and the key=value form and reports problems in
    // err, which libpq allocates.
    char* err = nullptr;
    PQconninfoOption* opts = PQconninfoParse(target.toUtf8().constData(), &err);
    if (!opts) {
        if (error) *error = QString::fromUtf8(err ? err : "unreadable connection URI").trimmed();
        PQfreemem(err);
        return false;
    }
    QStringList options;
    QStringList given;
    // The option array ends at an entry with a null keyword; entries without a value are ones the
    // target did not set.
    for (PQconninfoOption* o = opts; o->keyword; ++o) {
        if (!o->val) continue;
        const QString key = QString::fromUtf8(o->keyword), val = QString::fromUtf8(o->val);
        if (key == QLatin1String("host")) db.setHostName(val);
        else if (key == QLatin1String("port")) db.setPort(val.toInt());
        else if (key == QLatin1String("dbname")) db.setDatabaseName(val);
        else if (key == QLatin1String("user")) db.setUserName(val);
        else if (key == QLatin1String("password")) db.setPassword(val);
        else {
            // Every other parameter goes into the driver's option string, and given records its
            // key so the defaults below do not replace it.
            options << key + u'=' + val;
            given << key;
        }
    }
    // The values were already copied into QStrings, so libpq's array can be freed here.
    PQconninfoFree(opts);
    // A server that does not answer, or a network that went away in the middle of a
    // delivery, must not hold the archive thread for minutes (TCP alone gives up after
    // about a quarter of an hour): the series would wait there, not in the outbox, and
    // the program's end would wait with it. What the URI sets itself stands.
    const std::pair<const char*, const char*> defaults[] = {{"connect_timeout", "5"},
                                                            {"keepalives_idle", "10"},
                                                            {"keepalives_interval", "5"},
                                                            {"keepalives_count", "3"},
                                                            {"tcp_user_timeout", "15000"}};
    // For example, a URI with connect_timeout=20 keeps 20, while the other four keys take these
    // defaults.
    for (const auto& [key, val] : defaults)
        if (!given.contains(QLatin1String(key))) options << QLatin1String(key) + u'=' + QLatin1String(val);
    // Qt's PostgreSQL driver takes its options as key=value pairs separated by semicolons.
    db.setConnectOptions(options.join(u';'));
    return true;
}

}  // namespace

// A random UUID in the 36-character form without braces, used as the series primary key.
QString NewSeriesId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

namespace {

// ScientificText(v, '.') without a QString per number: "%.6E" with the exponent's
// leading zeros dropped ("1.234500E+03" -> "1.234500E+3").
void AppendScientific(QByteArray& out, double v)
{
    // Zero, infinities and NaN are all written as the same zero text, so such points count as 0 in
    // a fingerprint.
    if (v == 0 || !std::isfinite(v)) {
        out += "0.000000E+0";
        return;
    }
    // std::to_chars rounds as printf's "%.6e" does, without the locale and the
    // arbitrary-precision path that make printf the bulk of a large series' cost.
    char buf[64];
    // Six digits after the point in scientific form, for example 1234.5 gives "1.234500e+03".
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 6);
    // Scientific output always contains 'e', so e is found and e[1] is the exponent's sign.
    const char* e = static_cast<const char*>(std::memchr(buf, 'e', std::size_t(r.ptr - buf)));
    out.append(buf, e - buf);  // mantissa
    out += 'E';
    out += e[1];  // the exponent's sign
    const char* digits = e + 2;
    while (*digits == '0' && digits + 1 < r.ptr) ++digits;
    out.append(digits, r.ptr - digits);
}

}  // namespace

// The hashed text is the test, the number and one tab-separated line per point pair, up to the
// shorter of the two vectors; the result is 64 lowercase hex characters of SHA-256.
QString SeriesFingerprint(const QString& test, int number, const std::vector<double>& volt,
                          const std::vector<double>& ampere)
{
    QByteArray text = (test + u'\n' + QString::number(number) + u'\n').toUtf8();
    // 28 bytes per pair is a size estimate for two formatted numbers, a tab and a newline; a pair
    // like "-1.234500E+3" needs 12 bytes per number.
    text.reserve(text.size() + qsizetype(volt.size()) * 28);
    for (std::size_t k = 0; k < volt.size() && k < ampere.size(); ++k) {
        AppendScientific(text, volt[k]);
        text += '\t';
        AppendScientific(text, ampere[k]);
        text += '\n';
    }
    // Hex digits are ASCII, so Latin-1 decoding gives them exactly.
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

// trend() puts the figure name straight into the SQL text, so only these names are accepted.
const QStringList& TArchive::FigureColumns()
{
    static const QStringList c{QStringLiteral("u_k_v"), QStringLiteral("u_k10_v"), QStringLiteral("alpha"),
                               QStringLiteral("leak_a")};
    return c;
}

// PostgreSQL URIs, or key=value text with dbname= or host=, go to a server; any other text is
// taken as an SQLite file path.
bool TArchive::IsServerTarget(const QString& target)
{
    return target.startsWith(QLatin1String("postgresql://")) || target.startsWith(QLatin1String("postgres://")) ||
           target.contains(QLatin1String("dbname=")) || target.contains(QLatin1String("host="));
}

// The atomic counter gives each instance its own connection name, such as "orvex-archive-0" then
// "orvex-archive-1", so two archives never share a Qt connection.
TArchive::TArchive(QString target) : target_(std::move(target))
{
    static std::atomic<int> serial{0};
    connection_ = QStringLiteral("orvex-archive-%1").arg(serial++);
    server_ = IsServerTarget(target_);
}

// The inner block drops the QSqlDatabase handle before removeDatabase, because Qt warns when a
// connection is removed while a handle to it still exists.
TArchive::~TArchive()
{
    {
        QSqlDatabase db = QSqlDatabase::database(connection_, false);
        if (db.isValid()) db.close();
    }
    if (QSqlDatabase::contains(connection_)) QSqlDatabase::removeDatabase(connection_);
}

// The false argument keeps database() from opening the connection while merely checking it.
bool TArchive::isOpen() const
{
    return QSqlDatabase::database(connection_, false).isOpen();
}

// fail() records the reason in error_ and in the caller's string if one is given. A second call
// reuses the registered connection instead of adding it again.
bool TArchive::open(QString* error)
{
    auto fail = [&](const QString& why) {
        error_ = why;
        if (error) *error = why;
        return false;
    };
    QSqlDatabase db = QSqlDatabase::contains(connection_)
                          ? QSqlDatabase::database(connection_, false)
                          : QSqlDatabase::addDatabase(server_ ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                                      connection_);
    if (!db.isValid()) return fail(QStringLiteral("no database driver for ") + target_);
    if (server_) {
        QString why;
        if (!ApplyServerTarget(db, target_, &why)) return fail(why);
    } else {
        // SQLite creates the file but not its folder, so the folder is made first.
        if (!QDir().mkpath(QFileInfo(target_).absolutePath()))
            return fail(QStringLiteral("folder of ") + target_ + QStringLiteral(" cannot be made"));
        db.setDatabaseName(target_);
        // A writer that finds the file locked by another station waits up to 10000 ms instead of
        // failing at once.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000"));
    }
    if (!db.open()) return fail(db.lastError().text().trimmed());
    if (!server_) {
        // Every committed series survives a power cut; readers never block the writer.
        if (!exec(QStringLiteral("PRAGMA journal_mode=WAL")) || !exec(QStringLiteral("PRAGMA synchronous=FULL")))
            return fail(error_);
    } else if (!exec(QStringLiteral("SET client_min_messages = warning"))) {
        // Raising the threshold hides notices PostgreSQL sends for statements such as CREATE TABLE
        // IF NOT EXISTS on a table already there.
        return fail(error_);
    }
    // On a failed migration the connection is closed, so isOpen() reports false and no method
    // works on a half-built schema.
    if (!migrate()) {
        db.close();
        return fail(error_);
    }
    return true;
}

// Runs one statement on this instance's connection and keeps the driver's error text in error_ on
// failure.
bool TArchive::exec(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (q.exec(sql)) return true;
    error_ = q.lastError().text().trimmed();
    return false;
}

bool TArchive::migrate()
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    const QString blob = server_ ? QStringLiteral("BYTEA") : QStringLiteral("BLOB");
    // On an empty table MAX gives NULL, which toInt turns into 0, so a fresh archive starts at
    // version 0.
    if (!exec(QStringLiteral("CREATE TABLE IF NOT EXISTS orvex_schema (version INTEGER NOT NULL)"))) return false;
    int version = 0;
    {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("SELECT MAX(version) FROM orvex_schema"))) {
            error_ = q.lastError().text();
            return false;
        }
        if (q.next()) version = q.value(0).toInt();
    }
    // A schema newer than the program's is refused rather than read with a column layout it may
    // not match.
    if (version > SchemaVersion) {
        error_ = QStringLiteral("archive schema %1 is newer than this program's %2").arg(version).arg(SchemaVersion);
        return false;
    }
    // Each step moves the schema one version forward in one transaction; a second
    // station migrating at the same time finds the version already moved.
    const std::vector<QStringList> steps{
        {QStringLiteral(
             "CREATE TABLE series (id TEXT PRIMARY KEY, station TEXT NOT NULL, saved_ms BIGINT NOT NULL, "
             "utc_offset_s INTEGER NOT NULL, test TEXT NOT NULL, number INTEGER NOT NULL, title TEXT NOT NULL, "
             "stem TEXT, folder TEXT, element TEXT, polarity TEXT, u_range TEXT, i_range TEXT, limits TEXT, "
             "rate TEXT, setpoint TEXT, sample_hz DOUBLE PRECISION, record_length BIGINT, scope_serial TEXT, "
             "scope_calibration TEXT, unit_u TEXT, unit_i TEXT, figure_a DOUBLE PRECISION, points INTEGER NOT NULL, "
             "u_k_v DOUBLE PRECISION, u_k10_v DOUBLE PRECISION, alpha DOUBLE PRECISION, leak_a DOUBLE PRECISION, "
             "reference_file TEXT, tolerance_pct DOUBLE PRECISION, verdict TEXT NOT NULL, "
             "largest_pct DOUBLE PRECISION, largest_at_a DOUBLE PRECISION, fingerprint TEXT NOT NULL)"),
         QStringLiteral("CREATE TABLE series_points (series_id TEXT PRIMARY KEY REFERENCES series(id) ON DELETE "
                        "CASCADE, u %1 NOT NULL, i %1 NOT NULL, ref_u %1, ref_i %1)")
             .arg(blob),
         QStringLiteral("CREATE INDEX series_saved ON series (saved_ms)"),
         QStringLiteral("CREATE INDEX series_fingerprint ON series (fingerprint)")},
    };
    // steps[v] takes the schema from v to v+1, so steps needs one entry per version below
    // SchemaVersion.
    for (int v = version; v < SchemaVersion; ++v) {
        if (!db.transaction()) {
            error_ = db.lastError().text();
            return false;
        }
        QSqlQuery check(db);
        // Locks the version row's table so that two stations do not both migrate.
        if (server_ && !check.exec(QStringLiteral("LOCK TABLE orvex_schema IN EXCLUSIVE MODE"))) {
            error_ = check.lastError().text();
            db.rollback();
            return false;
        }
        int now = 0;
        // The version is read again inside the transaction, after the lock on a server.
        if (check.exec(QStringLiteral("SELECT MAX(version) FROM orvex_schema")) && check.next()) now = check.value(0).toInt();
        // Another station already migrated: with v 0 and now 1, v becomes 0 and the loop's ++v
        // continues from 1, skipping the steps already done.
        if (now > v) {
            db.commit();
            v = now - 1;
            continue;
        }
        bool ok = true;
        // The && stops at the first failing statement, whose text exec() has already put into
        // error_.
        for (const QString& sql : steps[std::size_t(v)]) ok = ok && exec(sql);
        ok = ok && exec(QStringLiteral("INSERT INTO orvex_schema (version) VALUES (%1)").arg(v + 1));
        if (!ok || !db.commit()) {
            // Only a failed commit still needs its error text; a failed statement has set error_
            // already.
            if (ok) error_ = db.lastError().text();
            db.rollback();
            return false;
        }
    }
    return true;
}

// One series per transaction; AlreadyThere also rolls back, which undoes nothing because insert
// wrote no row in that case.
TStoreResult TArchive::store(const TArchiveSeries& s)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.isOpen()) {
        error_ = QStringLiteral("archive not open");
        return TStoreResult::Failed;
    }
    if (!db.transaction()) {
        error_ = db.lastError().text().trimmed();
        return TStoreResult::Failed;
    }
    const TStoreResult r = insert(s);
    if (r != TStoreResult::Stored) {
        db.rollback();
        return r;
    }
    if (!db.commit()) {
        error_ = db.lastError().text().trimmed();
        db.rollback();
        return TStoreResult::Failed;
    }
    return TStoreResult::Stored;
}

// The whole batch is one transaction: ids already archived are skipped, and any Failed rolls back
// every series of the batch.
bool TArchive::storeAll(const std::vector<TArchiveSeries>& all)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.isOpen() || !db.transaction()) return false;
    for (const TArchiveSeries& s : all)
        if (insert(s) == TStoreResult::Failed) {
            db.rollback();
            return false;
        }
    return db.commit();
}

// The series row, then its points; the caller's transaction makes the two one.
TStoreResult TArchive::insert(const TArchiveSeries& s)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    auto failed = [&](const QSqlQuery& q) {
        error_ = q.lastError().text().trimmed();
        return TStoreResult::Failed;
    };
    QSqlQuery q(db);
    // Builds "?, ?, ..." with SeriesColumnCount marks, one per column.
    QString marks = QStringLiteral("?");
    for (int k = 1; k < SeriesColumnCount; ++k) marks += QStringLiteral(", ?");
    // A second insert of the same id changes nothing, and insert() reports it as AlreadyThere.
    q.prepare(QStringLiteral("INSERT INTO series (%1) VALUES (%2) ON CONFLICT (id) DO NOTHING")
                  .arg(QLatin1String(SeriesColumns), marks));
    // points is filled from U.size(), not from pointCount; the order of this list matches
    // SeriesColumns.
    const QVariantList values{s.id, s.station, s.savedAt.toMSecsSinceEpoch(), s.utcOffsetSeconds, s.test, s.number,
                              s.title, s.stem, s.folder, s.element, s.polarity, s.voltageRange, s.currentRange,
                              s.limits, s.rate, s.setpoint, s.sampleHz, s.recordLength, s.scopeSerial,
                              s.scopeCalibration, s.unitU, s.unitI, s.figureAmpere, int(s.U.size()),
                              Optional(s.figures.UK), Optional(s.figures.UK10), Optional(s.figures.Alpha),
                              Optional(s.figures.Leak), s.referenceFile, Optional(s.tolerancePercent), s.verdict,
                              Optional(s.largestPercent), Optional(s.largestAtAmpere), s.fingerprint};
    // A text not given is stored empty, never NULL.
    for (const QVariant& v : values)
        q.addBindValue(v.typeId() == QMetaType::QString && v.toString().isNull() ? QVariant(QStringLiteral("")) : v);
    if (!q.exec()) return failed(q);
    // No row inserted means the id exists; its points are left untouched, and no second points row
    // is attempted.
    if (q.numRowsAffected() == 0) return TStoreResult::AlreadyThere;  // this id is archived already
    QSqlQuery p(db);
    p.prepare(QStringLiteral("INSERT INTO series_points (series_id, u, i, ref_u, ref_i) VALUES (?, ?, ?, ?, ?)"));
    p.addBindValue(s.id);
    // Empty reference vectors are stored as empty blobs, not NULL.
    p.addBindValue(DoublesBlob(s.U));
    p.addBindValue(DoublesBlob(s.I));
    p.addBindValue(DoublesBlob(s.refU));
    p.addBindValue(DoublesBlob(s.refI));
    if (!p.exec()) return failed(p);
    return TStoreResult::Stored;
}

// Needs both the series row and its points row; an id that is simply absent gives nullopt with an
// error_ of empty text.
std::optional<TArchiveSeries> TArchive::read(const QString& id)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    QSqlQuery q(db);
    q.prepare(QStringLiteral("SELECT %1 FROM series WHERE id = ?").arg(QLatin1String(SeriesColumns)));
    q.addBindValue(id);
    if (!q.exec() || !q.next()) {
        error_ = q.lastError().text().trimmed();
        return std::nullopt;
    }
    TArchiveSeries s;
    ReadSeriesRow(q, s);
    QSqlQuery p(db);
    p.prepare(QStringLiteral("SELECT u, i, ref_u, ref_i FROM series_points WHERE series_id = ?"));
    p.addBindValue(id);
    if (!p.exec() || !p.next()) {
        error_ = p.lastError().text().trimmed();
        return std::nullopt;
    }
    s.U = BlobDoubles(p.value(0).toByteArray());
    s.I = BlobDoubles(p.value(1).toByteArray());
    s.refU = BlobDoubles(p.value(2).toByteArray());
    s.refI = BlobDoubles(p.value(3).toByteArray());
    return s;
}

// Points first, then the series, in one transaction; an id that does not exist deletes nothing and
// still returns true.
bool TArchive::remove(const QString& id)
{
    QSqlDatabase db = QSqlDatabase::database(connection_, false);
    if (!db.transaction()) return false;
    QSqlQuery q(db);
    bool ok = q.prepare(QStringLiteral("DELETE FROM series_points WHERE series_id = ?"));
    q.addBindValue(id);
    ok = ok && q.exec();
    QSqlQuery r(db);
    ok = ok && r.prepare(QStringLiteral("DELETE FROM series WHERE id = ?"));
    r.addBindValue(id);
    ok = ok && r.exec();
    if (!ok || !db.commit()) {
        // Takes the error of the first statement that failed, or the commit's if both statements
        // ran.
        error_ = (ok ? db.lastError() : (q.lastError().isValid() ? q.lastError() : r.lastError())).text();
        db.rollback();
        return false;
    }
    return true;
}

// Uses the series_fingerprint index; nullopt means either no match or a failed query.
std::optional<QString> TArchive::findFingerprint(const QString& fingerprint)
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT id FROM series WHERE fingerprint = ? LIMIT 1"));
    q.addBindValue(fingerprint);
    if (!q.exec() || !q.next()) return std::nullopt;
    return q.value(0).toString();
}

// On a server the order is saved time with the id as tie-break.
std::vector<QString> TArchive::ids()
{
    std::vector<QString> out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    // Forward-only lets the driver skip caching rows already read.
    q.setForwardOnly(true);
    // An SQLite file keeps the order of its inserts in the row id.
    if (q.exec(server_ ? QStringLiteral("SELECT id FROM series ORDER BY saved_ms, id")
                       : QStringLiteral("SELECT id FROM series ORDER BY rowid")))
        while (q.next()) out.push_back(q.value(0).toString());
    return out;
}

// nullopt means the query failed, unlike an empty archive, which gives 0.
std::optional<qint64> TArchive::count()
{
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    if (!q.exec(QStringLiteral("SELECT COUNT(*) FROM series")) || !q.next()) return std::nullopt;
    return q.value(0).toLongLong();
}

// Calls row once per matching series in saved order; the points are not loaded, and s is reused
// from row to row.
bool TArchive::list(const TArchiveFilter& f, const std::function<void(const TArchiveSeries&)>& row)
{
    QVariantList values;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT %1 FROM series%2 ORDER BY saved_ms, id")
                  .arg(QLatin1String(SeriesColumns), FilterClause(f, values, server_)));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) {
        error_ = q.lastError().text().trimmed();
        return false;
    }
    TArchiveSeries s;
    while (q.next()) {
        ReadSeriesRow(q, s);
        row(s);
    }
    return true;
}

// page() puts the sort column straight into the SQL text, so only these names are accepted.
const QStringList& TArchive::ListColumns()
{
    static const QStringList c{QStringLiteral("saved_ms"), QStringLiteral("station"), QStringLiteral("test"),
                               QStringLiteral("title"), QStringLiteral("element"), QStringLiteral("points"),
                               QStringLiteral("u_k_v"), QStringLiteral("alpha"), QStringLiteral("leak_a"),
                               QStringLiteral("verdict")};
    return c;
}

// Appends to out without clearing it; the sort column is checked against ListColumns before it
// goes into the SQL text.
bool TArchive::page(const TArchiveFilter& f, const QString& sortColumn, bool ascending, qint64 offset, int limit,
                    std::vector<TArchiveSeries>& out)
{
    if (!ListColumns().contains(sortColumn)) {
        error_ = QStringLiteral("no list column ") + sortColumn;
        return false;
    }
    QVariantList values;
    const QString dir = ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC");
    // The test's series in their running order; ties in saved order, so that pages never overlap.
    QString order = sortColumn + dir;
    // Sorting by test ascending gives "test ASC, number ASC, saved_ms, id".
    if (sortColumn == QLatin1String("test")) order += QStringLiteral(", number") + dir;
    // The unique id makes the order total, so an OFFSET lands on the same row every time.
    order += QStringLiteral(", saved_ms, id");
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    // The three-argument arg fills %1 to %3, then limit fills %4 and offset %5; the clause holds
    // no % of its own, since the search text is bound.
    q.prepare(QStringLiteral("SELECT %1 FROM series%2 ORDER BY %3 LIMIT %4 OFFSET %5")
                  .arg(QLatin1String(SeriesColumns), FilterClause(f, values, server_), order)
                  .arg(limit)
                  .arg(offset));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) {
        error_ = q.lastError().text().trimmed();
        return false;
    }
    while (q.next()) {
        out.emplace_back();
        ReadSeriesRow(q, out.back());
    }
    return true;
}

// Uses the same filter as page(), so both agree on the number of matching rows.
std::optional<qint64> TArchive::count(const TArchiveFilter& f)
{
    QVariantList values;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.prepare(QStringLiteral("SELECT COUNT(*) FROM series") + FilterClause(f, values, server_));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec() || !q.next()) {
        error_ = q.lastError().text().trimmed();
        return std::nullopt;
    }
    return q.value(0).toLongLong();
}

// Each station name once, in sorted order.
QStringList TArchive::stations()
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    if (q.exec(QStringLiteral("SELECT DISTINCT station FROM series ORDER BY station")))
        while (q.next()) out << q.value(0).toString();
    return out;
}

// The mean, then the sample standard deviation dividing by n−1: values 1, 2, 3 give mean 2,
// squared deviations summing to 2, and sigma sqrt(2/2) = 1. With one point sigma keeps its initial
// value, and with none so does the mean.
TTrendStats TrendStats(const std::vector<TTrendPoint>& points)
{
    TTrendStats s;
    if (points.empty()) return s;
    for (const TTrendPoint& p : points) s.mean += p.value;
    s.mean /= double(points.size());
    if (points.size() < 2) return s;
    double sum = 0;
    for (const TTrendPoint& p : points) sum += (p.value - s.mean) * (p.value - s.mean);
    s.sigma = std::sqrt(sum / double(points.size() - 1));
    return s;
}

// Appends to out; series without this figure are left out by the IS NOT NULL condition.
bool TArchive::trend(const QString& figure, const TArchiveFilter& f, std::vector<TTrendPoint>& out)
{
    if (!FigureColumns().contains(figure)) {
        error_ = QStringLiteral("no figure ") + figure;
        return false;
    }
    QVariantList values;
    QString where = FilterClause(f, values, server_);
    where += (where.isEmpty() ? QStringLiteral(" WHERE ") : QStringLiteral(" AND ")) + figure +
             QStringLiteral(" IS NOT NULL");
    QSqlQuery q(QSqlDatabase::database(connection_, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT saved_ms, utc_offset_s, %1 FROM series%2 ORDER BY saved_ms, id").arg(figure, where));
    for (const QVariant& v : values) q.addBindValue(v);
    if (!q.exec()) {
        error_ = q.lastError().text().trimmed();
        return false;
    }
    while (q.next()) out.push_back({q.value(0).toLongLong(), q.value(1).toInt(), q.value(2).toDouble()});
    return true;
}

}  // namespace orvex
