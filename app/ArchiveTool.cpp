// orvex-archive: the results archive from the command line, on the program's own
// archive code. Output is UTF-8 CSV for scripts: numbers with a decimal point in full
// precision, empty where a figure is not reached, times in ISO 8601 with the offset.
// Exit codes: 0 done, 1 bad arguments, 2 database unreachable.
#include "Archive.h"
#include "ArchiveConfig.h"
#include "ArchiveImport.h"
#include "ArchiveText.h"
#include "IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <QTextStream>

#include <cstdio>
#include <functional>

using namespace orvex;

namespace {

// Unreachable also covers a database that fails during import, list or trend. Argument errors of
// every kind end with BadArguments.
enum Exit { Done = 0, BadArguments = 1, Unreachable = 2 };

// Made on first use. Callers flush it before writing to Err, so text already written to stdout
// comes out ahead of the error.
QTextStream& Out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& Err()
{
    static QTextStream s(stderr);
    return s;
}

struct TBadArguments {
    QString why;
};

// Import, List and Trend check their arguments before calling open, so a wrong argument is
// reported without touching the database.
struct TContext {
    TArchiveConfig config;
    std::unique_ptr<TArchive> archive;
    // The archive, opened on first use; a database that cannot be reached ends the run.
    TArchive& open()
    {
        if (!archive) {
            archive = std::make_unique<TArchive>(config.target);
            QString why;
            if (!archive->open(&why)) {
                Err() << "orvex-archive: database unreachable: " << why << Qt::endl;
                std::exit(Unreachable);
            }
        }
        return *archive;
    }
};

// A date means its whole day in local time; a time is taken as it stands.
QDateTime When(const QString& text, bool until)
{
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // The length check keeps a string with a time part from counting as a bare date. As until, a
    // date gives midnight of the following day, so the whole day lies before the bound.
    if (day.isValid() && text.size() == 10) return QDateTime(until ? day.addDays(1) : day, QTime(0, 0));
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) throw TBadArguments{QStringLiteral("not a date or time: ") + text};
    // An until time gains one millisecond, so the named instant lies just before the bound.
    return until ? t.addMSecs(1) : t;
}

// Takes the filter options out of the arguments; what is left is returned.
QStringList TakeFilter(QStringList args, TArchiveFilter& f)
{
    QStringList rest;
    // Options are consumed wherever they stand and everything else goes to rest in its order. So
    // "--station ST1 alpha" sets station to ST1 and returns [alpha]. A repeated option keeps its
    // last value.
    for (qsizetype k = 0; k < args.size(); ++k) {
        const QString& a = args[k];
        // next moves k past the value, so the value is never read as an option. An option standing
        // last has no value and is refused.
        auto next = [&]() -> QString {
            if (k + 1 >= args.size()) throw TBadArguments{a + QStringLiteral(" needs a value")};
            return args[++k];
        };
        if (a == QLatin1String("--text")) f.text = next();
        else if (a == QLatin1String("--since")) f.since = When(next(), false);
        else if (a == QLatin1String("--until")) f.until = When(next(), true);
        else if (a == QLatin1String("--station")) f.station = next();
        else if (a == QLatin1String("--verdict")) {
            f.verdict = next();
            // The comparison is exact and case-sensitive.
            if (f.verdict != QLatin1String("i.O.") && f.verdict != QLatin1String("n.i.O."))
                throw TBadArguments{QStringLiteral("--verdict is i.O. or n.i.O.")};
        } else rest << a;
    }
    return rest;
}

int Import(TContext& c, const QStringList& args)
{
    // Every folder is checked and all files are gathered before the database is opened, so one
    // wrong folder leaves the archive untouched.
    if (args.isEmpty()) throw TBadArguments{QStringLiteral("import needs a folder")};
    QStringList files;
    for (const QString& dir : args) {
        if (!QFileInfo(dir).isDir()) throw TBadArguments{QStringLiteral("not a folder: ") + dir};
        QStringList here;
        // Recursive and without a name filter, so every file below the folder goes to
        // ImportCrvFile. Folders follow the argument order.
        QDirIterator it(dir, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) here << it.next();
        here.sort();
        files << here;
    }
    TArchive& a = c.open();
    int imported = 0, there = 0, refused = 0;
    for (const QString& f : files) {
        QString why;
        // A refused file is reported on stdout and the run goes on. A database failure stops at
        // once, without trying the rest or printing the summary.
        switch (ImportCrvFile(a, f, c.config.station, c.config.figureAmpere, &why)) {
        case TImportResult::Imported: ++imported; break;
        case TImportResult::AlreadyThere: ++there; break;
        case TImportResult::Refused:
            ++refused;
            Out() << f << ": refused: " << why << '\n';
            break;
        case TImportResult::Failed:
            Out().flush();
            Err() << "orvex-archive: database failed at " << f << ": " << why << Qt::endl;
            return Unreachable;
        }
    }
    Out() << imported << " imported, " << there << " already there, " << refused << " refused\n";
    return Done;
}

int List(TContext& c, const QStringList& args)
{
    TArchiveFilter f;
    const QStringList rest = TakeFilter(args, f);
    if (!rest.isEmpty()) throw TBadArguments{QStringLiteral("unknown argument: ") + rest.front()};
    TArchive& a = c.open();
    QTextStream& o = Out();
    o << ArchiveListHeader(u';') << '\n';
    // Rows are printed as list delivers them, so after a failure part way the rows already printed
    // stay on stdout.
    const bool ok = a.list(f, [&](const TArchiveSeries& s) { o << ArchiveListLine(s, u';', u'.') << '\n'; });
    if (!ok) {
        Err() << "orvex-archive: " << a.lastError() << Qt::endl;
        return Unreachable;
    }
    return Done;
}

int Points(TContext& c, const QStringList& args)
{
    if (args.size() != 1) throw TBadArguments{QStringLiteral("points needs one series id")};
    TArchive& a = c.open();
    const std::optional<TArchiveSeries> s = a.read(args.front());
    // An unknown id counts as a bad argument (exit 1), not as an unreachable database.
    if (!s) throw TBadArguments{QStringLiteral("no series ") + args.front()};
    QTextStream& o = Out();
    o << "u_v;i_a\n";
    for (std::size_t k = 0; k < s->U.size(); ++k) o << FullNumber(s->U[k]) << ';' << FullNumber(s->I[k]) << '\n';
    return Done;
}

int Trend(TContext& c, const QStringList& args)
{
    TArchiveFilter f;
    const QStringList rest = TakeFilter(args, f);
    // Filter options may stand before or after the figure, since TakeFilter removes them first.
    // Exactly one name from FigureColumns must remain.
    if (rest.size() != 1 || !TArchive::FigureColumns().contains(rest.front()))
        throw TBadArguments{QStringLiteral("trend needs one figure: ") + TArchive::FigureColumns().join(QLatin1String(", "))};
    TArchive& a = c.open();
    std::vector<TTrendPoint> points;
    if (!a.trend(rest.front(), f, points)) {
        Err() << "orvex-archive: " << a.lastError() << Qt::endl;
        return Unreachable;
    }
    QTextStream& o = Out();
    o << "saved_at;value\n";
    for (const TTrendPoint& p : points) o << SavedAtText(p.savedAtUtc(), p.utcOffsetSeconds) << ';' << FullNumber(p.value) << '\n';
    return Done;
}

// The commands; a new one is one line here and one function.
struct TCommand {
    // name is matched exactly against the first argument after --db. run gets the arguments after
    // the name.
    const char* name;
    const char* usage;
    std::function<int(TContext&, const QStringList&)> run;
};

std::vector<TCommand>& Commands()
{
    // Built once. Its order is the order of the usage lines, and main takes the first entry that
    // matches.
    static std::vector<TCommand> c{
        {"import", "import DIR...", Import},
        {"list", "list [--text T] [--since DATE] [--until DATE] [--station S] [--verdict i.O.|n.i.O.]", List},
        {"points", "points ID", Points},
        {"trend", "trend u_k_v|u_k10_v|alpha|leak_a [filters as list]", Trend},
    };
    return c;
}

void Usage()
{
    Err() << "usage: orvex-archive [--db URL|FILE] COMMAND ...\n";
    for (const TCommand& c : Commands()) Err() << "  orvex-archive [--db URL|FILE] " << c.usage << '\n';
    Err() << "Without --db the archive named in Config/VENDRICK.INI below the current folder (read only).\n";
    Err().flush();
}

// [ARCHIV] and [PATH] Archivpath of Config/VENDRICK.INI below the folder the tool runs
// in; the file is only read.
TArchiveConfig ConfigHere(const QString& db)
{
    // Paths are taken from the working folder, not from where the tool lies. The archive path
    // defaults to its Archiv subfolder.
    const QString app = QDir::currentPath();
    IniFile ini(QDir(app).filePath(QStringLiteral("Config/VENDRICK.INI")));
    ini.load();
    auto value = [&](const QString& section, const QString& key, const QString& def) {
        return ini.value(section, key).value_or(def);
    };
    QString archivPath = value(QStringLiteral("PATH"), QStringLiteral("Archivpath"), app + QStringLiteral("/Archiv"));
    // The path macros the program's start provides for this key.
    const std::pair<const char*, QString> macros[] = {{"$APPPATH", app}, {"$CONFIGPATH", app + QStringLiteral("/Config")},
                                                      {"$VIDUVOPATH", QFileInfo(app).absolutePath()}};
    // Macros are replaced in any letter case. $VIDUVOPATH is the parent of the working folder, so
    // when the tool is run in /opt/station it becomes /opt.
    for (const auto& [name, path] : macros) archivPath.replace(QLatin1String(name), path, Qt::CaseInsensitive);
    TArchiveConfig c = ArchiveConfigOf(value, archivPath, QString());
    // --db replaces only the target; the other values still come from the INI file.
    if (!db.isEmpty()) c.target = db;
    return c;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString db;
    // --db is recognised only as the first two arguments. A lone --db falls through and is
    // reported as an unknown command.
    if (args.size() >= 2 && args.front() == QLatin1String("--db")) {
        db = args[1];
        args = args.mid(2);
    }
    const auto command = std::find_if(Commands().begin(), Commands().end(), [&](const TCommand& c) {
        return !args.isEmpty() && args.front() == QLatin1String(c.name);
    });
    if (command == Commands().end()) {
        if (!args.isEmpty()) Err() << "orvex-archive: unknown command " << args.front() << '\n';
        Usage();
        return BadArguments;
    }
    TContext c;
    c.config = ConfigHere(db);
    // A configuration error stops the run only when no --db was given, because only then does the
    // target come from that configuration.
    if (db.isEmpty() && !c.config.error.isEmpty()) {
        Err() << "orvex-archive: " << c.config.error << Qt::endl;
        return BadArguments;
    }
    try {
        const int code = command->run(c, args.mid(1));
        Out().flush();
        return code;
    } catch (const TBadArguments& bad) {
        Out().flush();
        Err() << "orvex-archive: " << bad.why << '\n';
        Usage();
        return BadArguments;
    }
}
