// SIGTERM at any moment of the start: the program always ends in order, with exit
// code 0, and once it knew the instrument's line it has switched the station off.
#include "StationProcess.h"
#include "ProgramRun.h"

#include "QtPrinters.h"

#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Until the program's first instruction has run: from there on it holds SIGTERM back
// (while its libraries load), later it catches it. Before that the kernel is still
// starting the process, and no program can catch a signal in that time. Returns
// whether the signal was seen held back.
bool waitUntilRunning(qint64 pid)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 2000) {
        QFile status(QString("/proc/%1/status").arg(pid));
        if (!status.open(QIODevice::ReadOnly)) return false;
        for (const QByteArray& line : status.readAll().split('\n')) {
            const bool term = (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (SIGTERM - 1)) & 1;
            if (line.startsWith("SigBlk:") && term) return true;
            if (line.startsWith("SigCgt:") && term) return false;
        }
    }
    ADD_FAILURE() << "the program never ran";
    return false;
}

}  // namespace

TEST(Signals, TermAtAnyMomentOfTheStart)
{
    StationProcess station;
    ASSERT_TRUE(station.start());
    int heldAtStart = 0;
    for (int delayMs : {0, 2, 5, 10, 20})
        for (int run = 0; run < 5; ++run) {
            QTemporaryDir root, runtime;
            const QString dir = root.path() + "/station";
            QDir().mkpath(dir + "/Config");
            QFile ini(dir + "/Config/VENDRICK.INI");
            ini.open(QIODevice::WriteOnly);
            ini.write(("[MESSGERAET]\r\nPort=" + station.instrument + "\r\n[BEDIENPANEL]\r\nPort=" + station.panel + "\r\n").toUtf8());
            ini.close();
            const qsizetype before = station.transcriptText().size();

            ProgramRun program;
            QProcessEnvironment env = ProgramRun::environment(runtime.path());
            env.insert("ORVEX_SCOPE_LIBRARY", "/nonexistent/libtiepie.so.0");
            program.start(dir, runtime.path(), {}, &env);
            if (waitUntilRunning(program.process.processId()) && delayMs == 0) ++heldAtStart;
            QElapsedTimer t;
            t.start();
            while (t.nsecsElapsed() < qint64(delayMs) * 1000000) {
            }
            ::kill(pid_t(program.process.processId()), SIGTERM);
            ASSERT_TRUE(program.process.waitForFinished(15000)) << delayMs << " ms, run " << run;
            EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit) << delayMs << " ms, run " << run;
            EXPECT_EQ(program.process.exitCode(), 0) << delayMs << " ms, run " << run;

            // What reached the instrument in this run: nothing, or ending in the switch-off.
            QStringList sent;
            for (const QByteArray& line : station.transcriptText().mid(before).split('\n'))
                if (line.contains(" instrument < ")) sent << QString::fromLatin1(line.mid(line.indexOf(" < ") + 3));
            if (!sent.isEmpty()) {
                ASSERT_GE(sent.size(), 3) << delayMs << " ms: " << sent.join(' ').toStdString();
                EXPECT_EQ(sent.mid(sent.size() - 3), (QStringList{"X;", "S0;", "B0;"})) << delayMs << " ms";
            }
            // Nothing half-read was written: the file is the one given, or a whole one.
            QFile after(dir + "/Config/VENDRICK.INI");
            after.open(QIODevice::ReadOnly);
            const QByteArray text = after.readAll();
            EXPECT_TRUE(text.startsWith("[MESSGERAET]")) << delayMs << " ms";
            if (text.contains("[PATH]")) EXPECT_TRUE(text.contains("Language=")) << delayMs << " ms: a half-written file";
        }
    // The signal is held from the first instruction, while the libraries still load.
    EXPECT_GE(heldAtStart, 3);
    EXPECT_EQ(station.stop(), 0);
}

// A start-up message box is waiting for the operator: the signal closes it and the
// program ends, writing nothing.
TEST(Signals, TermWhileAStartUpBoxIsOpen)
{
    QTemporaryDir root, runtime;
    const QString dir = root.path() + "/station";
    QDir().mkpath(dir + "/Config");  // no VENDRICK.INI: "INI-File nicht gefunden"
    ProgramRun missing;
    missing.start(dir, runtime.path());
    QThread::msleep(1500);
    ASSERT_EQ(missing.process.state(), QProcess::Running);  // the box waits
    ASSERT_TRUE(missing.terminate(5000));
    EXPECT_EQ(missing.process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(missing.process.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(dir + "/Config/VENDRICK.INI"));

    QFile ini(dir + "/Config/VENDRICK.INI");
    ini.open(QIODevice::WriteOnly);
    ini.close();
    ProgramRun first;
    first.start(dir, runtime.path());
    QThread::msleep(1500);
    ProgramRun second;  // no parameter: "läuft bereits auf diesem Rechner"
    second.start(dir, runtime.path());
    QThread::msleep(1500);
    ASSERT_EQ(second.process.state(), QProcess::Running);
    ASSERT_TRUE(second.terminate(5000));
    EXPECT_EQ(second.process.exitCode(), 0);
    ASSERT_TRUE(first.terminate());
    EXPECT_EQ(first.process.exitCode(), 0);
}
