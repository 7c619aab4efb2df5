/*
 * Tests the day log file class against a temporary folder, using a fixture whose clock member
 * stands in for the current time and whose ini callback counts how often it runs. Each log object
 * is built from setup(), writes entries with log(), and puts them on disk only at Flush(). Its
 * destructor adds a closing line. The tests read each file back through lines(), which decodes the
 * ANSI bytes and splits them into lines. They check naming, line format, duplicate dropping, the
 * day change, files held by another instance, safe name parts and a full disk.
 */
#include "Ansi.h"
#include "Log.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "SmallDisk.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <unistd.h>

using namespace orvex;

namespace {

struct LogFixture : ::testing::Test {
    QTemporaryDir dir;
    QDateTime clock{QDate(2024, 3, 5), QTime(10, 0, 0, 5)};
    int iniCopies = 0;

    TVxLogFile::Setup setup(const QString& base = "PRUEFSTAND_Station2")
    {
        TVxLogFile::Setup s;
        s.directory = dir.path();
        s.baseName = base;
        // The counter shows whether the ini copy is written once per day file; the second run in
        // the first test must not write it again.
        s.iniLines = [this] {
            ++iniCopies;
            return QStringList{"[PROGRAMM]", "Logging=ja"};
        };
        // The lambda captures this, so assigning clock in a test moves the log's idea of now, and
        // the 5 ms part appears as :005 in every line prefix.
        s.now = [this] { return clock; };
        return s;
    }
    QStringList lines(const QString& name) const
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::ReadOnly);
        const QByteArray bytes = f.readAll();
        // Every non-empty file must end in CR LF, so a half-ended last line fails here before the
        // content checks.
        EXPECT_TRUE(bytes.isEmpty() || bytes.endsWith("\r\n"));
        return SplitLines(FromAnsi(bytes));
    }
};

}  // namespace

TEST_F(LogFixture, NamesEntriesAndBookkeeping)
{
    {
        TVxLogFile log(setup());
        // The name is built as the base, an underscore, the day as yymmdd taken from the clock,
        // and .Log.
        EXPECT_EQ(QFileInfo(log.LogFileName()).fileName(), "PRUEFSTAND_Station2_240305.Log");
        log.log("ErrInfo", "  Fehler A  ", clock);
        log.log("Info", "Fehler A", clock);  // same text right after: dropped, category not compared
        log.log("Info", "Fehler B", clock);
        log.log("Info", "Fehler A", clock);  // again after another text: kept
        log.log("SysInfoLonger", "zwei\r\nZeilen µ ÄÖÜß", clock);
        log.log("DLG", QString::fromUtf8("Zeichen \u00e9\u00b0\t"), clock);
        // Flush runs inside the scope, so the Closed line from the destructor comes after all
        // entries; the file is read only once the scope ends.
        EXPECT_TRUE(log.Flush());
    }
    const QString file = "PRUEFSTAND_Station2_240305.Log";
    const QStringList l = lines(file);
    // Eight lines: create, open, five kept entries out of six, and closed.
    ASSERT_EQ(l.size(), 8);
    EXPECT_EQ(l[0], "10:00:00:005;LOG       ;Create Logfile " + dir.filePath(file) + ";");
    EXPECT_EQ(l[1], "10:00:00:005;LOG       ;Open Logfile " + dir.filePath(file) + ";");
    // Blanks around the text are trimmed before the comparison, so the next "Fehler A" counts as
    // the same text.
    EXPECT_EQ(l[2], "10:00:00:005;ErrInfo   ;Fehler A");
    EXPECT_EQ(l[3], "10:00:00:005;Info      ;Fehler B");
    EXPECT_EQ(l[4], "10:00:00:005;Info      ;Fehler A");
    // The category is cut to ten characters, and CR and LF each become a blank.
    EXPECT_EQ(l[5], QString::fromUtf8("10:00:00:005;SysInfoLon;zwei  Zeilen µ ÄÖÜß"));
    EXPECT_EQ(l[6], "10:00:00:005;DLG       ;Zeichen   ");  // é and ° become blanks; the tab was trimmed
    EXPECT_EQ(l[7], "10:00:00:005;LOG       ;Closed Logfile " + dir.filePath(file) + ";");
    // The ini copy carries an extra name part between the base and the day.
    EXPECT_EQ(lines("PRUEFSTAND_Station2_Vendrick_240305.ini"), (QStringList{"[PROGRAMM]", "Logging=ja"}));

    // A second run of the same day appends with its own open line, no second create line.
    { TVxLogFile log(setup()); }
    const QStringList again = lines(file);
    // Ten lines: the eight from before plus this run's open and closed lines.
    EXPECT_EQ(again.size(), 10);
    EXPECT_TRUE(again[8].contains(";Open Logfile "));
    EXPECT_EQ(iniCopies, 1);
}

TEST_F(LogFixture, DayChangeAtFlushTime)
{
    // 100 ms before midnight, so the entry belongs to the old day.
    clock = QDateTime(QDate(2024, 3, 5), QTime(23, 59, 59, 900));
    TVxLogFile log(setup("ORVEX"));
    log.log("Info", "vor Mitternacht", clock);
    clock = QDateTime(QDate(2024, 3, 6), QTime(0, 0, 1));
    EXPECT_TRUE(log.Flush());  // flushed after midnight: still the old day's entry
    log.log("Info", "nach Mitternacht", clock);
    EXPECT_TRUE(log.Flush());
    // The old file gets its Closed line when the day changes at flush time.
    const QStringList old = lines("ORVEX_240305.Log");
    ASSERT_EQ(old.size(), 4);
    EXPECT_TRUE(old[2].endsWith("vor Mitternacht"));
    EXPECT_TRUE(old[3].contains("Closed Logfile"));
    // No Closed line yet, because the log object is still alive.
    const QStringList neu = lines("ORVEX_240306.Log");
    ASSERT_EQ(neu.size(), 3);
    EXPECT_TRUE(neu[0].contains("Create Logfile"));
    EXPECT_TRUE(neu[1].contains("Open Logfile"));
    EXPECT_TRUE(neu[2].endsWith("nach Mitternacht"));
    EXPECT_TRUE(QFile::exists(dir.filePath("ORVEX_Vendrick_240306.ini")));
}

TEST_F(LogFixture, EntryWithoutADateGoesIntoTheDayInForce)
{
    TVxLogFile log(setup("ORVEX"));
    // An invalid QDateTime has no day of its own, so the entry goes into the file of the day now
    // returns, never into one with an empty date part.
    log.log("Info", "ohne Datum", QDateTime());
    log.log("Info", "mit Datum", clock);
    EXPECT_TRUE(log.Flush());
    EXPECT_FALSE(QFile::exists(dir.filePath("ORVEX_.Log")));
    const QStringList day = lines("ORVEX_240305.Log");
    ASSERT_EQ(day.size(), 4);
    EXPECT_TRUE(day[2].endsWith("ohne Datum"));
    EXPECT_TRUE(day[3].endsWith("mit Datum"));
}

TEST_F(LogFixture, FileHeldByAnotherInstanceDropsEntries)
{
    TVxLogFile first(setup("ORVEX"));
    // The second instance cannot take the file the first one holds; its Flush still reports
    // success while its entries are dropped.
    TVxLogFile second(setup("ORVEX"));
    EXPECT_TRUE(first.Opened());
    EXPECT_FALSE(second.Opened());
    second.log("Info", "verloren", clock);
    EXPECT_TRUE(second.Flush());
    first.log("Info", "geschrieben", clock);
    EXPECT_TRUE(first.Flush());
    const QStringList l = lines("ORVEX_240305.Log");
    EXPECT_TRUE(l.last().endsWith("geschrieben"));
    EXPECT_FALSE(l.join('\n').contains("verloren"));
}

TEST(LogNames, ParameterCannotLeaveTheLogFolder)
{
    for (const char* p : {"../../etc/x", "a/b", "..", "a\\b", " Station2 "}) {
        const QString part = SafeFileNamePart(p);
        EXPECT_FALSE(part.contains('/')) << p;
        EXPECT_FALSE(part.contains('\\')) << p;
        EXPECT_FALSE(part.contains("..")) << p;
    }
    EXPECT_EQ(SafeFileNamePart(" Station2 "), "Station2");
}

// A full disk: a flush that fails is taken back whole, the entries stay queued, and
// the next flush once there is room writes them, nothing twice and nothing lost.
TEST_F(LogFixture, FullDiskKeepsTheEntriesQueued)
{
    // SmallDisk mounts a 64k tmpfs over the folder; without root the test is skipped.
    const SmallDisk disk(dir.path(), "64k");
    if (!disk.mounted) GTEST_SKIP() << "needs root to mount a small tmpfs";
    TVxLogFile log(setup());
    const QString file = "PRUEFSTAND_Station2_240305.Log";
    // The size after the create and open lines, used as the mark for the failed flush.
    const qint64 before = QFileInfo(dir.filePath(file)).size();
    {
        QFile filler(dir.filePath("filler"));
        filler.open(QIODevice::WriteOnly);
        // Writes 1 KiB blocks until a write or flush fails, leaving no room.
        while (filler.write(QByteArray(1024, 'x')) == 1024 && filler.flush()) {
        }
    }
    for (int k = 0; k < 200; ++k) log.log("Info", QString("Eintrag %1 ").arg(k) + QString(40, u'x'), clock);
    EXPECT_FALSE(log.Flush());
    EXPECT_EQ(QFileInfo(dir.filePath(file)).size(), before);  // nothing half written
    QFile::remove(dir.filePath("filler"));
    // With the filler gone there is room, and the queued entries are written once, in order.
    EXPECT_TRUE(log.Flush());
    const QStringList l = lines(file);
    EXPECT_EQ(l.filter("Eintrag").size(), 200);
    EXPECT_TRUE(l.last().contains("Eintrag 199"));
}
