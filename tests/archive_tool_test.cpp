// orvex-archive as a script runs it: started in a station folder whose INI it only
// reads, import of a folder with good and bad files twice, list, points and trend in
// their CSV forms, and the exit codes.
#include "ArchiveTarget.h"

#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>

using namespace orvex;

namespace {

// The outcome of one tool run: its exit code and its standard output and error, each decoded as
// UTF-8.
struct TRun {
    int code = -1;
    QString out, err;
};

// Each test gets its own temporary station folder holding Config/VENDRICK.INI, and every tool run
// starts with that folder as its working directory.
class ArchiveTool : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString target;  // on a server: given with --db; else the INI's file

    void SetUp() override
    {
        QDir(dir.path()).mkpath("Config");
        target = orvex::test::FreshArchiveTarget(dir);
        QFile ini(dir.filePath("Config/VENDRICK.INI"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The INI is written in Latin-1 with CRLF line ends. The station name must come back
        // unchanged in the list output, and the 500 µA current feeds the voltage check below.
        // Without a server, the archive path places the database under Ablage.
        ini.write(QStringLiteral("[PATH]\r\nArchivpath=$APPPATH/Ablage\r\n[ARCHIV]\r\nKennwertStromMikroA=500\r\nStation=Prüfplatz 3\r\n")
                      .toLatin1());
    }
    TRun run(QStringList args, bool withDb = true)
    {
        // On a server the target is put ahead of the command with --db. Passing withDb = false
        // lets a test supply its own --db instead.
        if (withDb && orvex::test::OnServer()) args = QStringList{"--db", target} + args;
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start(ORVEX_ARCHIVE_TOOL, args);
        p.waitForFinished(120000);
        return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    }
    // A SHA-1 hash of the INI, compared before and after all runs to show that the tool never
    // writes it.
    QByteArray iniHash()
    {
        QFile f(dir.filePath("Config/VENDRICK.INI"));
        f.open(QIODevice::ReadOnly);
        return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1);
    }
};

}  // namespace

TEST_F(ArchiveTool, ImportListPointsTrend)
{
    const QByteArray before = iniHash();
    // The folder holds three good files and two bad ones; the returned array has one reference
    // voltage per good file.
    const std::array<double, 3> uRefs = orvex::test::WriteImportFolder(QDir(dir.filePath("crv")));
    TRun r = run({"import", "crv"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.endsWith("3 imported, 0 already there, 2 refused\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Leer_0001.crv: refused: no points")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("Notiz_0001.crv: refused: not a CRV file")) << r.out.toStdString();
    // A second import of the same folder finds the three good files already stored and refuses the
    // two bad ones again.
    r = run({"import", "crv"});
    EXPECT_TRUE(r.out.endsWith("0 imported, 3 already there, 2 refused\n")) << r.out.toStdString();
    if (!orvex::test::OnServer()) {
        EXPECT_TRUE(QFile::exists(dir.filePath("Ablage/orvex-archiv.sqlite")));
    }

    r = run({"list"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // SkipEmptyParts drops the empty piece after the final newline, which leaves the header plus
    // one row per imported file.
    QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0], "id;station;saved_at;test;number;title;element;points;u_k_v;u_k10_v;alpha;leak_a;verdict");
    for (int k = 0; k < 3; ++k) {
        const QStringList f = lines[k + 1].split(';');
        ASSERT_EQ(f.size(), 13) << lines[k + 1].toStdString();
        EXPECT_EQ(f[1], QString::fromUtf8("Prüfplatz 3"));
        // The rows come in the order of their saved times, one day apart.
        EXPECT_EQ(f[2].left(19), QStringLiteral("2026-11-%1T00:00:00").arg(20 + k));
        EXPECT_EQ(f[3] + f[4], "Charge" + QString::number(k + 1));
        // I_K = 500 µA from the INI: U = U_ref * 0.5^(1/30).
        EXPECT_NEAR(f[8].toDouble(), uRefs[k] * std::pow(0.5, 1.0 / 30), uRefs[k] * 0.01) << f[8].toStdString();
        EXPECT_NEAR(f[10].toDouble(), 30, 3);
    }
    const QStringList first = lines[1].split(';');
    r = run({"points", first[0]});
    ASSERT_EQ(r.code, 0);
    lines = r.out.split('\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines[0], "u_v;i_a");
    // Each output line after the header is one point, so the count must equal the points column of
    // the listed row.
    EXPECT_EQ(lines.size() - 1, first[7].toInt());
    // The CRV's values exactly (its six decimals).
    const QStringList p1 = lines[1].split(';');
    ASSERT_EQ(p1.size(), 2);
    EXPECT_EQ(p1[0].toDouble(), 282);
    // The expected current goes through ScientificText and back, so the comparison is exact
    // against the text form.
    EXPECT_EQ(p1[1].toDouble(), ScientificText(1e-3 * std::pow(282.0 / 470, 30), u'.').toDouble());

    // Code 0 expects that many output lines, the header included; code 1 expects an empty standard
    // output and "usage:" on standard error.
    struct Case {
        QStringList args;
        int code, lines;
    } cases[] = {
        {{"list", "--text", "LOS 1"}, 0, 2},
        {{"list", "--since", "2026-11-21", "--until", "2026-11-21"}, 0, 2},
        {{"list", "--station", "Prüfplatz 3", "--verdict", "n.i.O."}, 0, 1},
        {{"trend", "alpha", "--until", "2026-11-21"}, 0, 3},
        {{"trend", "volume"}, 1, 0},
        {{"list", "--since", "gestern"}, 1, 0},
        {{"list", "--verdict", "gut"}, 1, 0},
        {{"frobnicate"}, 1, 0},
        {{}, 1, 0},
        {{"points", "keine-id"}, 1, 0},
    };
    for (const Case& c : cases) {
        r = run(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString() << r.err.toStdString();
        EXPECT_EQ(r.out.count('\n'), c.lines) << c.args.join(' ').toStdString() << r.out.toStdString();
        if (c.code == 1) {
            EXPECT_TRUE(r.err.contains("usage:")) << c.args.join(' ').toStdString();
        }
    }
    // Only this --db is given. A connection that cannot be made ends with code 2, which keeps it
    // apart from usage errors.
    r = run({"--db", "postgresql://postgres@/x?host=" + dir.path() + "&port=1", "list"}, false);
    EXPECT_EQ(r.code, 2);
    EXPECT_EQ(iniHash(), before);
}
