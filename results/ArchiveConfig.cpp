/*
 * Builds the archive settings from the [ARCHIV] keys through a reader the caller supplies. The
 * SQLite file defaults into the Archivpath folder, and the outbox file is always placed beside it.
 * A Datenbank key switches the target to a server, and the station defaults to the host name. A
 * setting that cannot be used is reported in `error` rather than by failing, and the target stays
 * set.
 */
#include "ArchiveConfig.h"

#include "Archive.h"
#include "Log.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

#include <libpq-fe.h>

namespace orvex {
namespace {

// A password belongs to ~/.pgpass or PGPASSWORD, never into a shared INI file.
bool HoldsPassword(const QString& uri)
{
    // PQconninfoParse reads both the URI and the key=value form; a string it cannot parse yields
    // null and counts as holding no password.
    PQconninfoOption* opts = PQconninfoParse(uri.toUtf8().constData(), nullptr);
    if (!opts) return false;
    bool found = false;
    // The option array ends at the entry with a null keyword; only a non-empty value under
    // "password" counts, so an empty "password=" passes.
    for (PQconninfoOption* o = opts; o->keyword; ++o)
        found |= o->val && *o->val && qstrcmp(o->keyword, "password") == 0;
    PQconninfoFree(opts);
    return found;
}

}  // namespace

TArchiveConfig ArchiveConfigOf(const std::function<QString(const QString&, const QString&, const QString&)>& value,
                               const QString& archivPath, const QString& firstParameter)
{
    const QString A = QStringLiteral("ARCHIV");
    TArchiveConfig c;
    c.folder = archivPath;
    c.file = value(A, QStringLiteral("Datei"), QString()).trimmed();
    if (c.file.isEmpty()) c.file = QDir(archivPath).filePath(QStringLiteral("orvex-archiv.sqlite"));
    // Cleaning the path first means the outbox folder is derived from the same normalised path.
    c.file = QDir::cleanPath(c.file);
    c.outboxFile = QFileInfo(c.file).dir().filePath(QStringLiteral("orvex-archiv-ausgang.sqlite"));
    const QString server = value(A, QStringLiteral("Datenbank"), QString()).trimmed();
    c.target = server.isEmpty() ? c.file : server;
    // At most one error is kept: a string that is not a server target is reported before any
    // password check is made.
    if (!server.isEmpty() && !TArchive::IsServerTarget(server))
        c.error = QStringLiteral("[ARCHIV] Datenbank ist keine PostgreSQL-Verbindung: ") + server;
    else if (!server.isEmpty() && HoldsPassword(server))
        c.error = QStringLiteral("[ARCHIV] Datenbank enthält ein Passwort (gehört in ~/.pgpass oder PGPASSWORD)");
    bool ok = false;
    // The default "1000" µA gives 1e-3 A, the struct's default; a comma is accepted, so "0,5"
    // gives 5e-7 A, while an unreadable or non-positive value keeps 1e-3.
    const double micro = value(A, QStringLiteral("KennwertStromMikroA"), QStringLiteral("1000")).trimmed().replace(u',', u'.').toDouble(&ok);
    if (ok && micro > 0) c.figureAmpere = micro * 1e-6;
    char host[256] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even if it is
    // cut short.
    gethostname(host, sizeof host - 1);
    QString station = QString::fromLocal8Bit(host);
    if (!firstParameter.isEmpty()) station += u'_' + SafeFileNamePart(firstParameter);
    // Empty means the host name, so that one INI file can serve several stations.
    c.station = value(A, QStringLiteral("Station"), QString()).trimmed();
    if (c.station.isEmpty()) c.station = station;
    return c;
}

}  // namespace orvex
