/*
 * Turns CRV files into archive series and stores them. SeriesOfCrv reads the header lines before
 * BEGIN and the point pairs between BEGIN and END. It then derives the test, number, day, figures,
 * fingerprint and a fresh id from the file and its name. ImportCrvFile reads the file, sets the
 * station, and checks the fingerprint before storing, so that a file seen before counts as already
 * there.
 */
#include "ArchiveImport.h"

#include "Ansi.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace orvex {

std::optional<TArchiveSeries> SeriesOfCrv(const QByteArray& bytes, const QString& fileName, double figureAmpere,
                                          QString* reason)
{
    // The reason is written only when the caller passed a place for it.
    auto refuse = [reason](const QString& why) -> std::optional<TArchiveSeries> {
        if (reason) *reason = why;
        return std::nullopt;
    };
    // Splitting on all three line endings lets files of either convention parse.
    const QStringList lines = FromAnsi(bytes).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
    if (lines.isEmpty() || !lines.front().startsWith(QLatin1String("HEADER")))
        return refuse(QStringLiteral("not a CRV file (no HEADER line)"));
    const qsizetype begin = lines.indexOf(QStringLiteral("BEGIN"));
    // END is searched only after BEGIN; a missing BEGIN is refused by the next check whatever this
    // search finds.
    const qsizetype end = lines.indexOf(QStringLiteral("END"), begin + 1);
    if (begin < 0 || end < 0) return refuse(QStringLiteral("not a CRV file (no BEGIN ... END)"));
    TArchiveSeries s;
    QDate date;
    for (qsizetype k = 0; k < begin; ++k) {
        const QString& l = lines[k];
        // The value is taken from the eighth character on, after the keyword and its separator.
        if (l.startsWith(QLatin1String("TOPIC"))) s.title = l.mid(7);
        else if (l.startsWith(QLatin1String("DATE"))) date = QDate::fromString(l.mid(7).trimmed(), QStringLiteral("dd.MM.yyyy"));
    }
    for (qsizetype k = begin + 1; k < end; ++k) {
        const QString line = lines[k].trimmed();
        if (line.isEmpty()) continue;
        // A point line needs exactly two fields split by tab or semicolon; any other count leaves
        // both flags false and the file is refused, e.g. "1,5;2E-3" gives 1.5 V and 0.002 A.
        const QStringList fields = line.split(QRegularExpression(QStringLiteral("[\t;]")), Qt::SkipEmptyParts);
        bool okU = false, okI = false;
        const double u = fields.size() == 2 ? QString(fields[0]).replace(u',', u'.').toDouble(&okU) : 0;
        const double i = fields.size() == 2 ? QString(fields[1]).replace(u',', u'.').toDouble(&okI) : 0;
        if (!okU || !okI || !std::isfinite(u) || !std::isfinite(i))
            return refuse(QStringLiteral("not a CRV file (unreadable line \"") + line + QStringLiteral("\")"));
        s.U.push_back(u);
        s.I.push_back(i);
    }
    // BEGIN directly followed by END holds no points and is refused.
    if (s.U.empty()) return refuse(QStringLiteral("no points"));
    const QString base = QFileInfo(fileName).completeBaseName();
    // The greedy first group keeps earlier underscores, so "diode_a_0012" gives test "diode_a" and
    // number 12; a name without trailing digits becomes the test with number 0.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^(.*)_(\\d+)$")).match(base);
    s.test = m.hasMatch() ? m.captured(1) : base;
    s.number = m.hasMatch() ? m.captured(2).toInt() : 0;
    s.stem = base;
    s.folder = QFileInfo(fileName).absolutePath();
    s.unitU = QStringLiteral("V");
    s.unitI = QStringLiteral("A");
    // Midnight local time of DATE, or of the file's modification day when DATE is missing or
    // unreadable; the offset is taken from that same local time.
    const QDateTime local(date.isValid() ? date : QFileInfo(fileName).lastModified().date(), QTime(0, 0));
    s.savedAt = local.toUTC();
    s.utcOffsetSeconds = local.offsetFromUtc();
    s.figureAmpere = figureAmpere;
    s.figures = ComputeFigures(s.U, s.I, figureAmpere, 0);
    s.fingerprint = SeriesFingerprint(s.test, s.number, s.U, s.I);
    // The id is new on each parse, so a repeated import is recognised by its fingerprint and not
    // by its id.
    s.id = NewSeriesId();
    return s;
}

TImportResult ImportCrvFile(TArchive& archive, const QString& path, const QString& station, double figureAmpere,
                            QString* reason)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (reason) *reason = f.errorString();
        return TImportResult::Refused;
    }
    std::optional<TArchiveSeries> s = SeriesOfCrv(f.readAll(), path, figureAmpere, reason);
    if (!s) return TImportResult::Refused;
    s->station = station;
    if (archive.findFingerprint(s->fingerprint)) return TImportResult::AlreadyThere;
    switch (archive.store(*s)) {
    case TStoreResult::Stored: return TImportResult::Imported;
    case TStoreResult::AlreadyThere: return TImportResult::AlreadyThere;
    case TStoreResult::Failed: break;
    }
    // A failed store passes on the archive's own error text.
    if (reason) *reason = archive.lastError();
    return TImportResult::Failed;
}

}  // namespace orvex
