#pragma once
// Starts the real program in a station folder of its own, headless.
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <cstdio>

struct ProgramRun {
    QProcess process;

    static QProcessEnvironment environment(const QString& runtimeDir)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("XDG_RUNTIME_DIR", runtimeDir);
        return env;
    }

    void start(const QString& stationDir, const QString& runtimeDir, const QStringList& args = {},
               const QProcessEnvironment* extra = nullptr)
    {
        process.setProcessEnvironment(extra ? *extra : environment(runtimeDir));
        process.setWorkingDirectory(stationDir);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(ORVEX_PROGRAM, args);
        process.waitForStarted();
    }

    // SIGTERM, as a service manager would end it; true when it ended in time, by
    // itself and with exit code 0 (a sanitizer's report ends it otherwise).
    bool terminate(int ms = 8000)
    {
        ::kill(pid_t(process.processId()), SIGTERM);
        const bool ended = process.waitForFinished(ms) && process.exitStatus() == QProcess::NormalExit &&
                           process.exitCode() == 0;
        // What the program said (a sanitizer's report, a message) is the failure's reason.
        if (!ended) std::fprintf(stderr, "program output:\n%s\n", process.readAll().constData());
        return ended;
    }

    ~ProgramRun()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};
