#pragma once
// The program in a station folder of its own, wired to a headless virtual station:
// what the end-to-end tests send, and what the station and the log saw.
#include "Ansi.h"
#include "ProgramRun.h"
#include "StationProcess.h"

#include <QDate>
#include <QElapsedTimer>

#include <gtest/gtest.h>

struct StationSession : ::testing::Test {
    // The station ends clean after every test: no crash, no sanitizer report.
    void TearDown() override
    {
        if (program.process.state() != QProcess::NotRunning) program.terminate();
        EXPECT_EQ(station.stop(), 0);
    }
    StationProcess station;
    QTemporaryDir root, runtime;
    QString stationDir = root.path() + "/station";
    ProgramRun program;
    QProcessEnvironment programEnvironment;  // set over the program's usual environment

    // Starts the station (unless it runs), writes the INI (links to the station, then `extraIni`) and
    // starts the program with the given scope library.
    void startProgram(const QByteArray& extraIni, const QString& library)
    {
        if (station.process.state() == QProcess::NotRunning) ASSERT_TRUE(station.start());
        QDir().mkpath(stationDir + "/Config");
        QFile ini(stationDir + "/Config/VENDRICK.INI");
        ini.open(QIODevice::WriteOnly);
        ini.write(("[MESSGERAET]\r\nPort=" + station.instrument + "\r\n[BEDIENPANEL]\r\nPort=" + station.panel +
                   "\r\n[PROGRAMM]\r\n").toUtf8() + extraIni);
        ini.close();
        QProcessEnvironment env = ProgramRun::environment(runtime.path());
        env.insert("ORVEX_SCOPE_LIBRARY", library);
        env.insert("ORVEX_STATION_SCOPE", station.scope);
        for (const QString& key : programEnvironment.keys()) env.insert(key, programEnvironment.value(key));
        program.start(stationDir, runtime.path(), {}, &env);
    }
    // The program once more over the same folder and station (after it ended).
    void restartProgram(const QString& library)
    {
        QProcessEnvironment env = ProgramRun::environment(runtime.path());
        env.insert("ORVEX_SCOPE_LIBRARY", library);
        env.insert("ORVEX_STATION_SCOPE", station.scope);
        for (const QString& key : programEnvironment.keys()) env.insert(key, programEnvironment.value(key));
        program.start(stationDir, runtime.path(), {}, &env);
    }
    // Commands the program sent, in order.
    QStringList sentCommands() const
    {
        QStringList out;
        for (const QByteArray& line : station.transcriptText().split('\n'))
            if (line.contains(" instrument < ")) out << QString::fromLatin1(line.mid(line.indexOf(" < ") + 3));
        return out;
    }
    // Waits until `done` holds for the commands sent; returns them.
    template <typename Done>
    QStringList waitUntil(Done done, int ms)
    {
        QElapsedTimer t;
        t.start();
        QStringList c;
        while (t.elapsed() < ms) {
            c = sentCommands();
            if (done(c)) break;
            QThread::msleep(20);
        }
        return c;
    }
    QStringList waitForCommands(int count, int ms = 5000)
    {
        return waitUntil([count](const QStringList& c) { return c.size() >= count; }, ms);
    }
    QStringList waitFor(const QString& command, int ms)
    {
        return waitUntil([&command](const QStringList& c) { return c.contains(command); }, ms);
    }
    QString log() const
    {
        QFile f(root.path() + "/Gemeinsame Dateien/ORVEX/ORVEX_" + QDate::currentDate().toString("yyMMdd") + ".Log");
        f.open(QIODevice::ReadOnly);
        return orvex::FromAnsi(f.readAll());
    }
};
