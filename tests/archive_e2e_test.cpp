// The program's saves reach the archive: a varistor series saved once is listed by
// orvex-archive in the station folder with the CRV's points and the object's figures;
// with the server gone, saves go through and wait in the outbox, and arrive once each,
// in order, when it is back.
#include "Archive.h"
#include "ArchiveTarget.h"
#include "PdfCheck.h"
#include "VaristorSession.h"
#include "XDisplay.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>

namespace {

struct ArchiveRun : VaristorSession {
    // orvex-archive in the station folder, as a script there would run it.
    QStringList tool(const QStringList& args, int* code = nullptr)
    {
        QProcess p;
        p.setWorkingDirectory(stationDir);
        p.start(ORVEX_ARCHIVE_TOOL, args);
        p.waitForFinished(60000);
        if (code) *code = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    // Lines of `list` once it shows `series` series (or after 10 s).
    QStringList listed(int series)
    {
        QStringList l;
        for (QElapsedTimer t; !t.isValid() || t.elapsed() < 10000; QThread::msleep(100)) {
            if (!t.isValid()) t.start();
            l = tool({"list"});
            if (l.size() >= series + 1) break;
        }
        return l;
    }
    QByteArray archiveIni(const QString& uri = {})
    {
        QByteArray ini = "[ARCHIV]\r\nKennwertStromMikroA=500\r\n";
        if (!uri.isEmpty()) ini += "Datenbank=" + uri.toUtf8() + "\r\n";
        return ini;
    }
    QString target;  // a database of its own on the test server
    XDisplay x;
    // The program on an X display of the test's own, so that its top bar can be read.
    bool onDisplay()
    {
        for (const char* tool : {"Xvfb", "xdotool", "xclip"})
            if (QStandardPaths::findExecutable(tool).isEmpty()) return false;
        if (!x.start()) return false;
        programEnvironment.insert("DISPLAY", x.name);
        programEnvironment.insert("QT_QPA_PLATFORM", "xcb");
        return true;
    }
    // What the top bar's figures field shows, read as an operator copies it: a
    // double-click adds its text to the clipboard as a line of its own.
    QString shownFigures()
    {
        int width = 0;
        const QString main = x.widestWindow("^Orvex", &width);
        if (main.isEmpty()) return {};
        // The field closes the bar's second row, at its right end.
        x.run("xdotool", {"mousemove", "--window", main, QString::number(width - 30), QString::number(FiguresRow),
                          "click", "--repeat", "2", "--delay", "80", "1"});
        QThread::msleep(300);
        const QStringList copied = x.run("xclip", {"-o", "-selection", "clipboard"}).split("\r\n", Qt::SkipEmptyParts);
        return copied.isEmpty() ? QString() : copied.last().trimmed();
    }
    static constexpr int FiguresRow = 45;

    // The program's database on the test server, and what a session of the test's own
    // sees there: a statement's first value.
    QString database() const { return target.section('/', 3).section('?', 0, 0); }
    static QVariant sql(QSqlDatabase& s, const QString& statement)
    {
        QSqlQuery q(s);
        if (!q.exec(statement)) ADD_FAILURE() << statement.toStdString() << ": " << q.lastError().text().toStdString();
        return q.next() ? q.value(0) : QVariant();
    }
    // Sessions of the program that wait for a lock, once there is one (or after 10 s).
    int waitingForALock(QSqlDatabase& admin)
    {
        const QString waiting =
            "SELECT count(*) FROM pg_stat_activity WHERE datname = '" + database() + "' AND wait_event_type = 'Lock'";
        QElapsedTimer t;
        t.start();
        while (sql(admin, waiting).toInt() == 0 && t.elapsed() < 10000) QThread::msleep(50);
        return sql(admin, waiting).toInt();
    }
    void SetUp() override
    {
        if (orvex::test::OnServer()) target = orvex::test::FreshArchiveTarget(root);
    }
};

}  // namespace

TEST_F(ArchiveRun, SavedSeriesIsListedWithItsPointsAndFigures)
{
    ASSERT_TRUE(onDisplay());
    startVaristorRamp(archiveIni(target));
    ASSERT_TRUE(seriesUpToTheTrip());
    const QString shown = shownFigures();
    ASSERT_TRUE(save(1));
    const QStringList lines = listed(1);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString() << log().toStdString();
    const QStringList f = lines[1].split(';');
    ASSERT_EQ(f.size(), 13);
    EXPECT_EQ(f[3] + "/" + f[4], "Probe/1");
    // U(500 µA) of the object's law 470 V * 0.5^(1/30), alpha 30.
    const double uk = f[8].toDouble(), alpha = f[10].toDouble();
    EXPECT_NEAR(uk, 470 * std::pow(0.5, 1.0 / 30), 0.01 * 459.3) << lines[1].toStdString();
    EXPECT_NEAR(alpha, 30, 3) << lines[1].toStdString();
    // The top bar showed the same figures, to its one decimal, before the save.
    const QRegularExpressionMatch bar =
        QRegularExpression(QString::fromUtf8(R"(^U\(500 µA\) = (\d+,\d) V  α = (\d+,\d)$)")).match(shown);
    ASSERT_TRUE(bar.hasMatch()) << shown.toStdString();
    EXPECT_EQ(bar.captured(1), QString::number(uk, 'f', 1).replace('.', ','));
    EXPECT_EQ(bar.captured(2), QString::number(alpha, 'f', 1).replace('.', ','));

    // The points are the CRV's within its six decimals.
    const QStringList crv = orvex::FromAnsi(file("Probe_0001.crv")).split("\r\n");
    const int count = crv[9].mid(7).toInt();
    EXPECT_EQ(f[7].toInt(), count);
    const QStringList points = tool({"points", f[0]});
    ASSERT_EQ(points.size(), count + 1);
    EXPECT_EQ(points[0], "u_v;i_a");
    const qsizetype begin = crv.indexOf("BEGIN");
    for (int k = 0; k < count; ++k) {
        const QStringList p = points[k + 1].split(';'), r = crv[begin + 2 + k].split('\t');
        ASSERT_EQ(p.size(), 2);
        for (int c = 0; c < 2; ++c) {
            const double v = p[c].toDouble(), written = QString(r[c]).replace(',', '.').toDouble();
            EXPECT_NEAR(v, written, 5e-7 * std::fabs(written) + 1e-300) << k;
        }
    }
    // The settings and the scope the series was measured with.
    {
        orvex::TArchive a(target.isEmpty() ? stationDir + "/Archiv/orvex-archiv.sqlite" : target);
        ASSERT_TRUE(a.open());
        const std::optional<orvex::TArchiveSeries> s = a.read(f[0]);
        ASSERT_TRUE(s);
        EXPECT_EQ(s->voltageRange + "/" + s->currentRange + "/" + s->polarity, "1 kV/1 mA/+");
        EXPECT_EQ(s->element, "1 +");
        EXPECT_FALSE(s->scopeSerial.isEmpty());
        EXPECT_TRUE(QRegularExpression("^\\d{4}-\\d\\d-\\d\\d$").match(s->scopeCalibration).hasMatch())
            << s->scopeCalibration.toStdString();
        EXPECT_DOUBLE_EQ(s->figureAmpere, 5e-4);
    }
    // The report of the archived series: the same points and figures as the save's.
    int code = -1;
    const QString again = root.path() + "/archiviert.pdf";
    tool({"report", f[0], again}, &code);
    ASSERT_EQ(code, 0);
    const QString saved = pdfcheck::text(data + "/Probe_0001.pdf"), archived = pdfcheck::text(again);
    EXPECT_EQ(pdfcheck::pointRows(archived).size(), count);
    EXPECT_EQ(pdfcheck::pointRows(archived), pdfcheck::pointRows(saved));
    const QRegularExpression figure(QString::fromUtf8(R"(U bei 500,000 µA\s+\S+ V)"));
    EXPECT_EQ(figure.match(archived).captured(0).simplified(), figure.match(saved).captured(0).simplified());
    EXPECT_TRUE(archived.contains("Probe, Nr. 1")) << archived.toStdString();

    // The save's log line carries the same figure the top bar showed (one computation).
    ASSERT_TRUE(program.terminate());
    const QString l = log();
    const qsizetype at = l.indexOf(QString::fromUtf8("Probe_0001: Kennwerte: U(500 µA) = "));
    ASSERT_GE(at, 0) << l.toStdString();
    const double logged = l.mid(at + 35, 12).section(' ', 0, 0).replace(',', '.').toDouble();
    EXPECT_NEAR(logged, uk, 0.0005);
    EXPECT_TRUE(l.contains("Archiviert: Probe_0001 (" + f[0] + ")")) << l.toStdString();
}

// Only with a server. It is stopped for three saves: their files are written, the top
// bar counts them, and they arrive once each, in order, when it is back. Then the
// program is killed while it delivers two more (the archive holds their points table
// locked): they arrive once each when the program runs again, nothing half.
TEST_F(ArchiveRun, OutboxHoldsSavesWhileTheServerIsDown)
{
    if (!orvex::test::OnServer()) GTEST_SKIP() << "needs the test server";
    ASSERT_TRUE(onDisplay());
    auto server = [](const char* what) {
        return QProcess::execute(qEnvironmentVariable("ORVEX_TEST_PG_SCRIPT"),
                                 {what, qEnvironmentVariable("ORVEX_TEST_PG_DIR"), qEnvironmentVariable("ORVEX_TEST_PG_PORT")});
    };
    const QStringList endings = {".xls", ".crv", ".csv", ".jpg", "xy.jpg", ".pdf"};
    auto fileSet = [&](int n) {
        for (const QString& e : endings)
            if (!QFile::exists(data + QString("/Probe_%1").arg(n, 4, 10, QChar('0')) + e)) return false;
        return true;
    };
    startVaristorRamp(archiveIni(target));
    ASSERT_EQ(server("pause"), 0);
    bool saved = true;
    for (int n = 1; n <= 3; ++n) saved = seriesAndSave(n) && fileSet(n) && saved;
    const QString waiting = shownFigures();
    const bool restarted = server("resume") == 0;
    ASSERT_TRUE(saved && restarted);
    EXPECT_TRUE(waiting.endsWith("Archiv: 3 ausstehend")) << waiting.toStdString();
    QStringList lines = listed(3);
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString() << log().toStdString();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(lines[n].section(';', 4, 4).toInt(), n) << lines[n].toStdString();
    EXPECT_FALSE(shownFigures().contains("ausstehend"));

    // The database refuses the program (its session ended, no new one allowed): two
    // saves wait in the outbox.
    const QString db = database();
    QSqlDatabase admin = orvex::test::ServerSession("kill-admin", "postgres");
    QSqlDatabase locker = orvex::test::ServerSession("kill-locker", db);
    sql(admin, "ALTER DATABASE " + db + " ALLOW_CONNECTIONS false");
    sql(admin, "SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity WHERE datname = '" + db +
                   "' AND pid <> " + sql(locker, "SELECT pg_backend_pid()").toString());
    for (int n = 4; n <= 5; ++n) ASSERT_TRUE(seriesAndSave(n) && fileSet(n)) << n;
    EXPECT_TRUE(shownFigures().endsWith("Archiv: 2 ausstehend"));
    // Allowed again, the delivery of the first of them stops at the locked points
    // table, its series row written in its open transaction: the program is killed there.
    ASSERT_TRUE(locker.transaction());
    sql(locker, "LOCK TABLE series_points IN ACCESS EXCLUSIVE MODE");
    sql(admin, "ALTER DATABASE " + db + " ALLOW_CONNECTIONS true");
    ASSERT_EQ(waitingForALock(admin), 1) << log().toStdString();
    program.process.kill();
    ASSERT_TRUE(program.process.waitForFinished(5000));
    ASSERT_TRUE(locker.rollback());
    EXPECT_EQ(listed(0).size(), 4);  // nothing of the killed delivery
    restartProgram(ORVEX_VIRTUAL_SCOPE);
    lines = listed(5);
    ASSERT_EQ(lines.size(), 6) << lines.join('\n').toStdString() << log().toStdString();
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(lines[n].section(';', 4, 4).toInt(), n) << lines[n].toStdString();
    // Each with all its points.
    for (int n = 4; n <= 5; ++n) {
        const QStringList crv = orvex::FromAnsi(file(QString("Probe_%1.crv").arg(n, 4, 10, QChar('0')))).split("\r\n");
        EXPECT_EQ(lines[n].section(';', 7, 7).toInt(), crv[9].mid(7).toInt()) << n;
        EXPECT_EQ(tool({"points", lines[n].section(';', 0, 0)}).size(), crv[9].mid(7).toInt() + 1) << n;
    }
    ASSERT_TRUE(program.terminate());
    const QString l = log();
    EXPECT_EQ(l.count("Archiv nicht erreichbar"), 2) << l.toStdString();  // once for each outage
    for (int n = 1; n <= 5; ++n) EXPECT_EQ(l.count(QString("Archiv: geliefert Probe_%1").arg(n, 4, 10, QChar('0'))), 1) << n;
    EXPECT_LT(l.indexOf("Archiv: geliefert Probe_0001"), l.indexOf("Archiv: geliefert Probe_0003"));
    EXPECT_LT(l.indexOf("Archiv: geliefert Probe_0004"), l.indexOf("Archiv: geliefert Probe_0005"));
}

// Only with a server. A delivery that hangs (the server holds the points table locked,
// without an error) does not hold the program's end: after its wait the program ends,
// the series it carried is in the outbox, and the next start delivers it, once.
TEST_F(ArchiveRun, EndDoesNotWaitForAHangingDelivery)
{
    if (!orvex::test::OnServer()) GTEST_SKIP() << "needs the test server";
    startVaristorRamp(archiveIni(target));
    ASSERT_TRUE(seriesAndSave(1));
    ASSERT_EQ(listed(1).size(), 2);
    QSqlDatabase admin = orvex::test::ServerSession("hang-admin", "postgres");
    QSqlDatabase locker = orvex::test::ServerSession("hang-locker", database());
    ASSERT_TRUE(locker.transaction());
    sql(locker, "LOCK TABLE series_points IN ACCESS EXCLUSIVE MODE");
    ASSERT_TRUE(seriesAndSave(2));
    ASSERT_EQ(waitingForALock(admin), 1);
    QElapsedTimer t;
    t.start();
    const bool ended = program.terminate(40000);
    const qint64 ms = t.elapsed();
    ASSERT_TRUE(locker.rollback());
    ASSERT_TRUE(ended) << log().toStdString();
    std::printf("[ archive ] the end took %lld ms with a delivery hanging\n", static_cast<long long>(ms));
    {
        orvex::TArchive outbox(stationDir + "/Archiv/orvex-archiv-ausgang.sqlite");
        ASSERT_TRUE(outbox.open());
        EXPECT_EQ(outbox.count(), 1);
    }
    EXPECT_TRUE(log().contains("Archiv antwortet nicht: Programmende ohne die laufende Lieferung, 1 von 1 Messreihen in den Ausgang"))
        << log().toStdString();
    restartProgram(ORVEX_VIRTUAL_SCOPE);
    const QStringList lines = listed(2);
    ASSERT_EQ(lines.size(), 3) << lines.join('\n').toStdString();
    EXPECT_EQ(lines[1].section(';', 4, 4) + lines[2].section(';', 4, 4), "12");
    ASSERT_TRUE(program.terminate());
}
