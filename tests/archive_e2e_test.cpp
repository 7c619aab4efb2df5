// The program's saves reach the archive: a varistor series saved once is listed by
// orvex-archive in the station folder with the CRV's points and the object's figures;
// with the server gone, saves go through and wait in the outbox, and arrive once each,
// in order, when it is back.
#include "Archive.h"
#include "ArchiveTarget.h"
#include "VaristorSession.h"

#include <QProcess>
#include <QRegularExpression>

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
    void SetUp() override
    {
        if (orvex::test::OnServer()) target = orvex::test::FreshArchiveTarget(root);
    }
};

}  // namespace

TEST_F(ArchiveRun, SavedSeriesIsListedWithItsPointsAndFigures)
{
    startVaristorRamp(archiveIni(target));
    ASSERT_TRUE(seriesAndSave(1));
    const QStringList lines = listed(1);
    ASSERT_EQ(lines.size(), 2) << lines.join('\n').toStdString() << log().toStdString();
    const QStringList f = lines[1].split(';');
    ASSERT_EQ(f.size(), 13);
    EXPECT_EQ(f[3] + "/" + f[4], "Probe/1");
    // U(500 µA) of the object's law 470 V * 0.5^(1/30), alpha 30.
    const double uk = f[8].toDouble(), alpha = f[10].toDouble();
    EXPECT_NEAR(uk, 470 * std::pow(0.5, 1.0 / 30), 0.01 * 459.3) << lines[1].toStdString();
    EXPECT_NEAR(alpha, 30, 3) << lines[1].toStdString();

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
    // The save's log line carries the same figure the top bar showed (one computation).
    ASSERT_TRUE(program.terminate());
    const QString l = log();
    const qsizetype at = l.indexOf(QString::fromUtf8("Probe_0001: Kennwerte: U(500 µA) = "));
    ASSERT_GE(at, 0) << l.toStdString();
    const double logged = l.mid(at + 35, 12).section(' ', 0, 0).replace(',', '.').toDouble();
    EXPECT_NEAR(logged, uk, 0.0005);
    EXPECT_TRUE(l.contains("Archiviert: Probe_0001 (" + f[0] + ")")) << l.toStdString();
}

// Only with a server: it is stopped for three saves and started again.
TEST_F(ArchiveRun, OutboxHoldsSavesWhileTheServerIsDown)
{
    if (!orvex::test::OnServer()) GTEST_SKIP() << "needs the test server";
    auto server = [](const char* what) {
        return QProcess::execute(qEnvironmentVariable("ORVEX_TEST_PG_SCRIPT"),
                                 {what, qEnvironmentVariable("ORVEX_TEST_PG_DIR"), qEnvironmentVariable("ORVEX_TEST_PG_PORT")});
    };
    startVaristorRamp(archiveIni(target));
    ASSERT_EQ(server("pause"), 0);
    bool saved = true;
    for (int n = 1; n <= 3; ++n) saved = saved && seriesAndSave(n);
    const bool restarted = server("resume") == 0;
    ASSERT_TRUE(saved && restarted);
    const QStringList lines = listed(3);
    ASSERT_EQ(lines.size(), 4) << lines.join('\n').toStdString() << log().toStdString();
    for (int n = 1; n <= 3; ++n) EXPECT_EQ(lines[n].section(';', 4, 4).toInt(), n) << lines[n].toStdString();
    ASSERT_TRUE(program.terminate());
    const QString l = log();
    EXPECT_EQ(l.count("Archiv nicht erreichbar"), 1) << l.toStdString();
    EXPECT_EQ(l.count("Archiv: geliefert Probe_000"), 3) << l.toStdString();
}
