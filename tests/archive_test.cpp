// The results archive on an SQLite file, or on the PostgreSQL server the test command
// started (see ArchiveTarget.h): a series comes back as stored, once per id; filters and
// trends; the schema brought forward at open; CRV import; the outbox delivering in
// order and once; a killed writer leaving no half series.
#include "Archive.h"
#include "ArchiveConfig.h"
#include "ArchiveImport.h"
#include "ArchiveTarget.h"
#include "ArchiveWriter.h"
#include "Export.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <cmath>
#include <sys/wait.h>
#include <unistd.h>

using namespace orvex;
using orvex::test::FreshArchiveTarget;

namespace {

// A varistor I = 1 mA * (U / uRef)^alpha from 0.6 to 1.02 * uRef, plus a point at zero current.
TArchiveSeries Varistor(const QString& test, int number, double uRef = 470, double alpha = 30)
{
    TArchiveSeries s;
    s.id = NewSeriesId();
    s.station = QStringLiteral("ST1");
    // Each number adds one hour to 08:00 local time on 1 December, so number 1 is saved at 09:00
    // and number 4 at 12:00; the list's oldest-first order and the since/until cases below rely on
    // this spacing.
    s.savedAt = QDateTime(QDate(2026, 12, 1), QTime(8, 0)).toUTC().addSecs(number * 3600);
    s.utcOffsetSeconds = 3600;
    s.test = test;
    s.number = number;
    // The semicolon, quotes and line break in the title must survive the round trip, because
    // ExpectSame compares the title exactly.
    s.title = QStringLiteral("Charge; \"A\"\nZeile 2");
    s.stem = test + QStringLiteral("_%1").arg(number, 4, 10, QLatin1Char('0'));
    s.folder = QStringLiteral("/daten");
    s.element = QStringLiteral("Varistor");
    s.unitU = QStringLiteral("kV");
    // The unit is built from UTF-8 so that a non-ASCII character is stored and compared as well.
    s.unitI = QString::fromUtf8("µA");
    // The extra first point carries zero current, below any figure current.
    s.U.push_back(0.1);
    s.I.push_back(0);
    // With uRef 470 the step is 2.35 V from 282 V to about 479 V, roughly 85 points; at u == uRef
    // the current is exactly the 1 mA handed to ComputeFigures, so U(I_K) lands near uRef.
    for (double u = 0.6 * uRef; u <= 1.02 * uRef; u += uRef / 200) {
        // ExpectSame compares U with EXPECT_EQ, so storage must keep every bit of the double and
        // not a rounded text form.
        s.U.push_back(u + 1e-9 / 3);  // digits beyond any text format
        s.I.push_back(1e-3 * std::pow(u / uRef, alpha));
    }
    s.figures = ComputeFigures(s.U, s.I, 1e-3, 0);
    s.verdict = QStringLiteral("i.O.");
    // The last test shows that the fingerprint hashes the points as "%.6E" text, so the added
    // 1e-9/3 does not change it.
    s.fingerprint = SeriesFingerprint(s.test, s.number, s.U, s.I);
    return s;
}

// Only the fields listed here are compared; stem, folder, element, unitU, test, number and
// fingerprint are not checked by this helper.
void ExpectSame(const TArchiveSeries& a, const TArchiveSeries& b)
{
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.station, b.station);
    EXPECT_EQ(a.savedAt, b.savedAt);
    EXPECT_EQ(a.utcOffsetSeconds, b.utcOffsetSeconds);
    EXPECT_EQ(a.title, b.title);
    EXPECT_EQ(a.unitI, b.unitI);
    EXPECT_EQ(a.U, b.U);  // bit for bit
    EXPECT_EQ(a.I, b.I);
    EXPECT_EQ(a.refU, b.refU);
    EXPECT_EQ(a.figures.UK, b.figures.UK);
    EXPECT_EQ(a.figures.Leak, b.figures.Leak);
    EXPECT_EQ(a.tolerancePercent, b.tolerancePercent);
    EXPECT_EQ(a.verdict, b.verdict);
}

// Lets each table row below set just one filter field in place and leave the others at their
// defaults.
template <class F>
TArchiveFilter With(F set)
{
    TArchiveFilter f;
    set(f);
    return f;
}

// Each test gets its own temporary directory, which QTemporaryDir deletes when the test ends.
class Archive : public ::testing::Test {
protected:
    QTemporaryDir dir;
};

}  // namespace

TEST_F(Archive, SeriesComesBackAsStoredOncePerId)
{
    TArchive a(FreshArchiveTarget(dir));
    ASSERT_TRUE(a.open()) << a.lastError().toStdString();
    TArchiveSeries s = Varistor(QStringLiteral("Probe"), 7);
    s.refU = {400, 470};
    s.refI = {1e-5, 1e-3};
    s.tolerancePercent = 5;
    s.figures.Leak.reset();  // not reached: stays empty, never 0
    ASSERT_EQ(a.store(s), TStoreResult::Stored) << a.lastError().toStdString();
    EXPECT_EQ(a.store(s), TStoreResult::AlreadyThere);
    EXPECT_EQ(a.count(), 1);
    const std::optional<TArchiveSeries> back = a.read(s.id);
    ASSERT_TRUE(back);
    ExpectSame(*back, s);
    // A second connection (another station) sees the same.
    TArchive b(a.target());
    ASSERT_TRUE(b.open());
    ASSERT_TRUE(b.read(s.id));
    // The points read through the second connection must also match bit for bit.
    EXPECT_EQ(b.read(s.id)->U, s.U);
}

TEST_F(Archive, ListAndTrendFollowTheFilter)
{
    TArchive a(FreshArchiveTarget(dir));
    ASSERT_TRUE(a.open());
    // Series 1 to 4 have uRef 470, 480, 490 and 500 V and are saved at 09:00 to 12:00.
    std::vector<TArchiveSeries> all{Varistor(QStringLiteral("Charge_A"), 1), Varistor(QStringLiteral("charge_b"), 2, 480),
                                    Varistor(QStringLiteral("Probe%"), 3, 490), Varistor(QStringLiteral("Probe"), 4, 500)};
    all[1].station = QStringLiteral("ST2");
    all[2].verdict = QStringLiteral("n.i.O.");
    all[3].figures.UK.reset();
    all[3].title = QStringLiteral("Muster");
    // Stored newest first, so the oldest-first result must come from sorting by time and not from
    // insertion order.
    for (auto it = all.rbegin(); it != all.rend(); ++it) ASSERT_EQ(a.store(*it), TStoreResult::Stored);
    // 10:30 falls between series 2 (10:00) and 3 (11:00), which splits the four into 1, 2 and 3,
    // 4.
    const QDateTime day2 = QDateTime(QDate(2026, 12, 1), QTime(10, 30));
    // The text cases show that the filter text is matched literally: if "%" were a wildcard, "e%"
    // would match every series, since all of them contain an "e"; if "_" were one, "CHARGE_" would
    // also match the title "Charge;" of series 3.
    struct Case {
        const char* what;
        TArchiveFilter f;
        std::vector<int> numbers;
    } cases[] = {
        {"all, oldest first", {}, {1, 2, 3, 4}},
        {"text in any case", With([&](TArchiveFilter& f) { f.text = QStringLiteral("CHARGE_"); }), {1, 2}},
        {"text is no pattern", With([&](TArchiveFilter& f) { f.text = QStringLiteral("e%"); }), {3}},
        {"text in the title", With([&](TArchiveFilter& f) { f.text = QStringLiteral("muster"); }), {4}},
        {"since", With([&](TArchiveFilter& f) { f.since = day2; }), {3, 4}},
        {"until", With([&](TArchiveFilter& f) { f.until = day2; }), {1, 2}},
        {"station", With([&](TArchiveFilter& f) { f.station = QStringLiteral("ST2"); }), {2}},
        {"verdict", With([&](TArchiveFilter& f) { f.verdict = QStringLiteral("n.i.O."); }), {3}},
    };
    for (const Case& c : cases) {
        std::vector<int> got;
        ASSERT_TRUE(a.list(c.f, [&](const TArchiveSeries& s) { got.push_back(s.number); }));
        EXPECT_EQ(got, c.numbers) << c.what;
    }
    std::vector<TTrendPoint> trend;
    // Series 4 has no U(I_K), so the trend holds series 1 to 3 in time order.
    ASSERT_TRUE(a.trend(QStringLiteral("u_k_v"), {}, trend));
    ASSERT_EQ(trend.size(), 3u);  // the series that does not reach U(I_K) is left out
    // U at 1 mA equals uRef, so the first and third points sit near 470 and 490 V.
    EXPECT_NEAR(trend[0].value, 470, 1);
    EXPECT_NEAR(trend[2].value, 490, 1);
    // The offset of 3600 s set in Varistor has to reach the trend points.
    EXPECT_EQ(trend[0].utcOffsetSeconds, 3600);
    // A figure name that carries extra SQL must make trend return false.
    EXPECT_FALSE(a.trend(QStringLiteral("u_k_v; DROP TABLE series"), {}, trend));
}

TEST_F(Archive, SchemaIsBroughtForwardAtOpenAndANewerOneRefused)
{
    struct Case {
        const char* what;
        int version;  // -1: no schema table at all
        bool opens;
    } cases[] = {{"empty database", -1, true}, {"version table without version", 0, true},
                 {"current", TArchive::SchemaVersion, true}, {"newer program", TArchive::SchemaVersion + 1, false}};
    for (const Case& c : cases) {
        const QString target = FreshArchiveTarget(dir);
        if (c.version >= 0) {
            TArchive prepare(target);
            // Version 0 only creates the folder and leaves an empty schema table; the current and
            // newer cases first let TArchive build its own schema.
            if (c.version > 0) {
                ASSERT_TRUE(prepare.open());
            } else {
                QDir().mkpath(QFileInfo(target).absolutePath());
            }
            // A raw Qt connection named "raw" writes the schema table directly, bypassing
            // TArchive.
            QSqlDatabase db = QSqlDatabase::addDatabase(orvex::test::OnServer() ? "QPSQL" : "QSQLITE", "raw");
            if (orvex::test::OnServer()) {
                db.setHostName(qEnvironmentVariable("ORVEX_TEST_PG_HOST"));
                db.setPort(qEnvironmentVariable("ORVEX_TEST_PG_PORT").toInt());
                db.setUserName("postgres");
                db.setDatabaseName(target.section(u'/', 3).section(u'?', 0, 0));
            } else {
                db.setDatabaseName(target);
            }
            ASSERT_TRUE(db.open());
            QSqlQuery q(db);
            ASSERT_TRUE(q.exec("CREATE TABLE IF NOT EXISTS orvex_schema (version INTEGER NOT NULL)"));
            // Only the newer case writes a version row; IF NOT EXISTS keeps the table that the
            // current case already has.
            if (c.version > TArchive::SchemaVersion) {
                ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO orvex_schema VALUES (%1)").arg(c.version)));
            }
            // The handle is dropped before removeDatabase, since Qt keeps a named connection in
            // use while any copy of it lives; the name "raw" is reused in the next case.
            db.close();
            db = {};
            QSqlDatabase::removeDatabase("raw");
        }
        TArchive a(target);
        EXPECT_EQ(a.open(), c.opens) << c.what << ": " << a.lastError().toStdString();
        if (c.opens) {
            EXPECT_EQ(a.store(Varistor("P", 1)), TStoreResult::Stored) << c.what;
            TArchive again(target);  // a second open migrates nothing
            EXPECT_TRUE(again.open()) << c.what;
            EXPECT_EQ(again.count(), 1) << c.what;
        }
    }
}

TEST_F(Archive, ImportTakesGoodCrvFilesOnceAndRefusesTheRest)
{
    TArchive a(FreshArchiveTarget(dir));
    ASSERT_TRUE(a.open());
    QDir in(dir.filePath("crv"));
    const std::array<double, 3> uRefs = orvex::test::WriteImportFolder(in);
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile f(in.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // n is indexed by the numeric value of the result, so {3,0,2} means three of the first kind,
    // none of the second and two refused; on the second run the three move to the second slot
    // while the same two files stay refused.
    auto run = [&](std::array<int, 3> expected) {
        std::array<int, 3> n{};
        QStringList reasons;
        for (const QFileInfo& f : in.entryInfoList({"*.crv"}, QDir::Files, QDir::Name)) {
            QString why;
            const TImportResult r = ImportCrvFile(a, f.filePath(), "ST1", 1e-3, &why);
            // Failed ends the run and prints the reason.
            ASSERT_NE(r, TImportResult::Failed) << why.toStdString();
            ++n[std::size_t(r)];
            if (r == TImportResult::Refused) reasons << f.fileName() + ": " + why;
        }
        EXPECT_EQ(n, expected);
        EXPECT_TRUE(reasons.filter("Leer_0001.crv: no points").size() == 1) << reasons.join('|').toStdString();
        EXPECT_TRUE(reasons.filter(QRegularExpression("^Notiz_0001.crv: not a CRV")).size() == 1);
    };
    run({3, 0, 2});
    run({0, 3, 2});
    std::vector<TArchiveSeries> got;
    a.list({}, [&](const TArchiveSeries& s) { got.push_back(s); });
    ASSERT_EQ(got.size(), 3u);
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(got[k].test, "Charge");
        EXPECT_EQ(got[k].number, k + 1);
        // The titles count from 0 while the numbers count from 1.
        EXPECT_EQ(got[k].title, QStringLiteral("Los %1").arg(k));
        EXPECT_EQ(got[k].savedAt.toLocalTime(), QDateTime(QDate(2026, 11, 20 + k), QTime(0, 0)));
        // U(I_K) must be within 1 % of the uRef the folder was written with.
        EXPECT_NEAR(*got[k].figures.UK, uRefs[k], uRefs[k] * 0.01);
        EXPECT_NEAR(*got[k].figures.Alpha, 30, 3);
    }
    // A CRV the program wrote at a save it also archived is that series.
    TArchiveSeries saved = Varistor("Probe", 9);
    ASSERT_EQ(a.store(saved), TStoreResult::Stored);
    // The snapshot uses the same points as the stored series, with units V and A.
    TSeriesSnapshot snap{saved.U, saved.I, "V", "A"};
    // The file uses a comma as decimal mark, unlike the fingerprint text, so recognition must go
    // through the parsed values.
    write("Probe_0009.crv", CrvBytes(snap, "t", QDate(2026, 12, 1), u','));
    QString why;
    EXPECT_EQ(ImportCrvFile(a, in.filePath("Probe_0009.crv"), "ST1", 1e-3, &why), TImportResult::AlreadyThere);
}

TEST_F(Archive, OutboxDeliversInOrderAndOnce)
{
    const QString target = FreshArchiveTarget(dir);
    const QString outbox = dir.filePath("ausgang/orvex-archiv-ausgang.sqlite");
    // Unreachable: a server on a socket nobody listens at, or a file below a file.
    QFile blocker(dir.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // Port 1 on a socket folder where no server runs, or an SQLite file inside the blocker file:
    // both targets stay unreachable.
    const QString unreachable = orvex::test::OnServer() ? QStringLiteral("postgresql://postgres@/x?host=%1&port=1").arg(dir.path())
                                                       : dir.filePath("blocker/orvex-archiv.sqlite");
    QStringList log;
    auto logger = [&](const QString& level, const QString& text) { log << level + ": " + text; };
    std::vector<TArchiveSeries> series;
    for (int k = 1; k <= 3; ++k) series.push_back(Varistor("P", k));
    {
        // The block ends the delivery object, so a later one has to find the series in the outbox
        // file itself.
        TArchiveDelivery down(unreachable, outbox, logger);
        for (const TArchiveSeries& s : series) EXPECT_TRUE(down.submit(s));
        EXPECT_EQ(down.pending(), 3);
        // A retry against the unreachable target keeps all three series waiting.
        down.deliverPending();
        EXPECT_EQ(down.pending(), 3);
    }
    // Three submits and one retry still report the target as unreachable only once.
    EXPECT_EQ(log.filter("nicht erreichbar").size(), 1) << log.join('\n').toStdString();
    // A delivery cut short after the archive took the first series: it is in both.
    {
        // Copies the first outbox series straight into the archive, as a delivery cut off before
        // the outbox dropped it would.
        TArchive a(target), o(outbox);
        ASSERT_TRUE(a.open() && o.open());
        ASSERT_EQ(a.store(*o.read(o.ids().front())), TStoreResult::Stored);
    }
    TArchiveDelivery up(target, outbox, logger);
    // A new series waits behind the older ones.
    series.push_back(Varistor("P", 4));
    EXPECT_TRUE(up.submit(series.back()));
    // Submitting with the target reachable delivers the three older series first and then the new
    // one; the series already in the archive still counts as delivered, which is why the log shows
    // four deliveries.
    EXPECT_EQ(up.pending(), 0);
    EXPECT_EQ(log.filter("geliefert").size(), 4);
    TArchive a(target);
    ASSERT_TRUE(a.open());
    std::vector<QString> want;
    for (const TArchiveSeries& s : series) want.push_back(s.id);
    EXPECT_EQ(a.ids().size(), 4u);
    std::vector<QString> order;
    a.list({}, [&](const TArchiveSeries& s) { order.push_back(s.id); });
    // Listed oldest first, the ids must follow the submission order 1 to 4.
    EXPECT_EQ(order, want);
}

TEST_F(Archive, KilledWriterLeavesNoHalfSeries)
{
    const QString target = FreshArchiveTarget(dir);
    const QString outbox = dir.filePath("orvex-archiv-ausgang.sqlite");
    const QString flag = dir.filePath("started");
    // The child writes endlessly until it is killed, so it never reaches the checks below.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Half the series through the outbox, half straight in, with many points each.
        TArchiveDelivery d(target, outbox);
        TArchive o(outbox);
        o.open();
        for (int k = 0;; ++k) {
            TArchiveSeries s = Varistor("K", k);
            // 20000 points per series make each write long enough for the kill to land in the
            // middle of one.
            s.U.resize(20000, 1.0);
            s.I.resize(20000, 1e-3);
            if (k % 2) o.store(s);
            else d.submit(s);
            // The flag appears after series 0 to 3, by which point the target holds at least
            // series 0 and 2 from submit.
            if (k == 3) QFile(flag).open(QIODevice::WriteOnly);
        }
    }
    while (!QFile::exists(flag)) usleep(1000);
    // The extra 20 ms lets further writes begin before the kill.
    usleep(20000);
    // SIGKILL allows no cleanup in the child, so only transactions already committed can survive.
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    for (const QString& t : {target, outbox}) {
        TArchive a(t);
        ASSERT_TRUE(a.open()) << a.lastError().toStdString();
        const std::vector<QString> ids = a.ids();
        if (t == target) {
            EXPECT_GE(ids.size(), 2u);
        }
        // Every id that is listed must read back whole, with all 20000 points in each vector.
        for (const QString& id : ids) {
            const std::optional<TArchiveSeries> s = a.read(id);
            ASSERT_TRUE(s) << "half series " << id.toStdString();
            EXPECT_EQ(s->U.size(), 20000u);
            EXPECT_EQ(s->I.size(), 20000u);
        }
    }
}

// A series is recognised by its points as a CRV writes them ("%.6E", the exponent
// without leading zeros), so that a CRV imported later is found again: the fingerprint
// is the hash of exactly that text, ties and the ends of the double range included.
// Archives already kept hold fingerprints made so; they must not change.
TEST(ArchiveFingerprint, IsTheHashOfThePointsAsACrvWritesThem)
{
    const struct {
        double v;
        const char* text;
    } values[] = {
        {470.0, "4.700000E+2"},      {1e-3, "1.000000E-3"},          {-2.5e-7, "-2.500000E-7"},
        {0.0, "0.000000E+0"},        {1.2345675e-4, "1.234567E-4"},  {9.9999995e-5, "9.999999E-5"},
        {123456789.0, "1.234568E+8"}, {99999995.0, "1.000000E+8"},  {5e-324, "4.940656E-324"},
        {-1.7976931348623157e308, "-1.797693E+308"}, {1e-10, "1.000000E-10"}, {std::nan(""), "0.000000E+0"},
    };
    std::vector<double> u, i;
    // The hashed text starts with the test name and the number, each on its own line.
    QByteArray text = "Probe\n7\n";
    // The entries pair up as U and I, so twelve give six points, each written as "U\tI\n", for
    // example "4.700000E+2\t1.000000E-3".
    for (std::size_t k = 0; k + 1 < std::size(values); k += 2) {
        u.push_back(values[k].v);
        i.push_back(values[k + 1].v);
        text += QByteArray(values[k].text) + '\t' + values[k + 1].text + '\n';
    }
    // The expected value is the hex of the SHA-256 of the assembled text; NaN counts as
    // "0.000000E+0" as the table lists it.
    EXPECT_EQ(SeriesFingerprint("Probe", 7, u, i), QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

TEST(ArchiveConfig, WhereTheArchiveLivesAndWhatItNames)
{
    struct Case {
        const char* what;
        std::map<QString, QString> keys;
        QString target, outbox, station, error;
        double figureAmpere;
    } cases[] = {
        {"defaults", {}, "/st/Archiv/orvex-archiv.sqlite", "/st/Archiv/orvex-archiv-ausgang.sqlite", "HOST_Linie2", "", 1e-3},
        {"own file, figure current",
         {{"Datei", "/daten/a.sqlite"}, {"KennwertStromMikroA", "500"}, {"Station", "P3"}},
         "/daten/a.sqlite", "/daten/orvex-archiv-ausgang.sqlite", "P3", "", 5e-4},
        {"server", {{"Datenbank", "postgresql://orvex@/archiv?host=/run/pg&port=5433"}},
         "postgresql://orvex@/archiv?host=/run/pg&port=5433", "/st/Archiv/orvex-archiv-ausgang.sqlite", "HOST_Linie2", "", 1e-3},
        {"password in the INI", {{"Datenbank", "postgresql://orvex:geheim@db/archiv"}}, "", "", "", "Passwort", 1e-3},
        {"password as a key", {{"Datenbank", "host=db dbname=archiv password=geheim"}}, "", "", "", "Passwort", 1e-3},
        {"no server", {{"Datenbank", "archiv.sqlite"}}, "", "", "", "keine PostgreSQL", 1e-3},
    };
    // The buffer is zeroed and one byte is held back, so the name stays terminated even if
    // gethostname truncates it.
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    for (const Case& c : cases) {
        // Stands in for the INI reader: every lookup must be in section ARCHIV, and a missing key
        // returns the caller's default.
        auto value = [&](const QString& section, const QString& key, const QString& def) {
            EXPECT_EQ(section, "ARCHIV");
            const auto it = c.keys.find(key);
            return it == c.keys.end() ? def : it->second;
        };
        // "/st/Archiv" is the default folder for both files; with no Station key the name is built
        // from the host name and "Linie2".
        const TArchiveConfig got = ArchiveConfigOf(value, "/st/Archiv", "Linie2");
        // In error cases only the message is checked, for the given substring.
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(got.error.contains(c.error)) << c.what << ": " << got.error.toStdString();
            continue;
        }
        EXPECT_TRUE(got.error.isEmpty()) << c.what << ": " << got.error.toStdString();
        EXPECT_EQ(got.target, c.target) << c.what;
        EXPECT_EQ(got.outboxFile, c.outbox) << c.what;
        // "HOST" in the expected name is replaced by the real host name, so the default case
        // expects "<host>_Linie2".
        EXPECT_EQ(got.station, QString(c.station).replace("HOST", QString::fromLocal8Bit(host))) << c.what;
        // KennwertStromMikroA 500 gives 500 µA, that is 5e-4 A; without it the figure current is 1
        // mA.
        EXPECT_DOUBLE_EQ(got.figureAmpere, c.figureAmpere) << c.what;
    }
}
