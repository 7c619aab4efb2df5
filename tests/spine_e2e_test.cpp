// The program started in an empty station and ended by SIGTERM.
#include "Ansi.h"
#include "ProgramRun.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QThread>

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a polling caller just sees no match.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

// WriteOnly truncates in Qt, so the file holds exactly these bytes afterwards.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
}

// The process id of a process that has ended.
qint64 deadPid()
{
    // The process is waited for until it ends, so the returned id names a process that is no
    // longer running.
    QProcess p;
    p.start("true", {});
    p.waitForStarted();
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

// Each test gets a temporary root holding the station and its Config, the shared log folder under
// that root, and a separate runtime directory for the lock.
struct Station : ::testing::Test {
    QTemporaryDir root;
    QTemporaryDir runtime;
    QString station = root.path() + "/station";
    QString config = station + "/Config";
    QString logDir = root.path() + "/Gemeinsame Dateien/ORVEX";
    // The date as yyMMdd, the form the log file names below carry.
    QString day = QDate::currentDate().toString("yyMMdd");

    void SetUp() override
    {
        QDir().mkpath(config);
        // An empty VENDRICK.INI gives the program a configuration file to find at start.
        writeFile(config + "/VENDRICK.INI", "");
    }
    // Waits until the program has written its configuration at start.
    void waitForStart()
    {
        // Start-up counts as done once the program has written Language= back; after about five
        // seconds it stops waiting without failing.
        for (int i = 0; i < 100 && !readFile(config + "/VENDRICK.INI").contains("Language="); ++i) QThread::msleep(50);
    }
};

}  // namespace

TEST_F(Station, FirstStartFillsTheConfigurationAndLogsTheEnd)
{
    // One key to merge and one REN_KEY line that the log must later show as rejected.
    writeFile(config + "/UPDATE.INI", "[PROGRAMM]\r\nProjekt=Neu\r\nREN_KEY PROGRAMM,Projekt,[MESSGERAET]\r\n");
    // What the operator wrote stays, and a temporary file of a killed write goes.
    writeFile(config + "/VENDRICK.INI", "[PROGRAMM]\r\nDefault_NKStellen=abc\r\n");
    // The temporary name carries the id of a process that has ended, so the file looks left behind
    // by a write that was killed.
    const QString leftover = config + "/.VENDRICK.INI.tmp-" + QString::number(deadPid()) + "-0";
    writeFile(leftover, "[PROGRAMM]\r\n");
    {
        QFile f(leftover);  // killed two minutes ago
        f.open(QIODevice::ReadWrite);
        // Backdated two minutes so the file counts as old, not as a write still under way.
        f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
    }
    ProgramRun run;
    run.start(station, runtime.path());
    waitForStart();
    // On failure the program's own output is printed with the assertion.
    ASSERT_TRUE(run.terminate()) << run.process.readAll().toStdString();
    EXPECT_EQ(run.process.exitStatus(), QProcess::NormalExit);

    const QString ini = orvex::FromAnsi(readFile(config + "/VENDRICK.INI"));
    // Defaults filled in at first start plus Projekt=Neu from UPDATE.INI, each expected as a whole
    // line ending in CRLF.
    for (const QString& line : {"Datapath=" + station + "/Data", "CommonAppPath=" + logDir, QString("Hintdauer=5000"),
                                QString("DebugModus=false"), QString("Logging=true"), QString("CSV_Dateierweiterung=csv"),
                                QString("Projekt=Neu"), QString("Wahr_String=ja"), QString("ein_String=ein")})
        EXPECT_TRUE(ini.contains(line + "\r\n")) << line.toStdString();
    // The operator's value stays even though it is not a number.
    EXPECT_TRUE(ini.contains("Default_NKStellen=abc\r\n"));
    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_FALSE(ini.contains("Version="));
    EXPECT_FALSE(ini.contains("OemLogo="));
    EXPECT_FALSE(ini.contains("[EXTERNEPROGRAMME]"));
    for (const char* d : {"Data", "Export", "Help", "Reports", "Scripts", "Temp", "Defaults", "Resource", "Archiv"})
        EXPECT_TRUE(QDir(station + "/" + d).exists()) << d;
    // The processed UPDATE.INI is kept as a numbered copy under UPDATES and removed from Config.
    EXPECT_TRUE(QFile::exists(config + "/UPDATES/Update_001.INI"));
    EXPECT_FALSE(QFile::exists(config + "/UPDATE.INI"));

    const QString log = orvex::FromAnsi(readFile(logDir + "/ORVEX_" + day + ".Log"));
    EXPECT_TRUE(log.contains(";LOG       ;Create Logfile ")) << log.toStdString();
    EXPECT_TRUE(log.contains(";LOG       ;Open Logfile "));
    EXPECT_TRUE(log.contains(";SysInfo   ;Programm wird beendet\r\n"));
    EXPECT_TRUE(log.contains(";ErrInfo   ;UPDATE.INI: Zeile abgewiesen: REN_KEY PROGRAMM,Projekt,[MESSGERAET]\r\n"));
    EXPECT_TRUE(log.endsWith(".Log;\r\n") && log.contains(";LOG       ;Closed Logfile "));
    EXPECT_TRUE(QFile::exists(logDir + "/ORVEX_Vendrick_" + day + ".ini"));
}

TEST_F(Station, SecondStartWithParameterRunsBesideAndLogsApart)
{
    ProgramRun first;
    first.start(station, runtime.path());
    waitForStart();
    ProgramRun second;
    second.start(station, runtime.path(), {"../Station 2"});
    // Gives the second run time to refuse and quit; it must still be running afterwards.
    QThread::msleep(1500);
    EXPECT_EQ(second.process.state(), QProcess::Running);
    ASSERT_TRUE(second.terminate());
    ASSERT_TRUE(first.terminate());
    EXPECT_TRUE(QFile::exists(logDir + "/ORVEX_" + day + ".Log"));
    // The parameter run logs to its own file, named after "Station 2", beside the plain run's log.
    EXPECT_TRUE(QFile::exists(logDir + "/ORVEX___Station 2_" + day + ".Log")) << QDir(logDir).entryList().join(' ').toStdString();
}

TEST_F(Station, StartsInTheStoredLanguage)
{
    // Stored language code 1033; the log must then show the English end message.
    writeFile(config + "/VENDRICK.INI", "[PROGRAMM]\r\nLanguage=1033\r\n");
    ProgramRun run;
    run.start(station, runtime.path());
    waitForStart();
    // Keeps the program running past start-up before it is ended.
    QThread::msleep(500);
    ASSERT_TRUE(run.terminate());
    // The shipped language files were put in place, and the program spoke English.
    EXPECT_TRUE(QFile::exists(station + "/Resource/1033.lng"));
    EXPECT_TRUE(QFile::exists(station + "/Resource/1031.lng"));
    const QString log = orvex::FromAnsi(readFile(logDir + "/ORVEX_" + day + ".Log"));
    EXPECT_TRUE(log.contains(";SysInfo   ;The program is ending\r\n")) << log.toStdString();
}
