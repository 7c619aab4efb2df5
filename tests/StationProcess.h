/*
 * Runs a headless virtual station as a child process whose instrument, panel and scope lines and
 * transcript sit in one temporary folder, and drives it through its standard input. start launches
 * it with those paths and waits until all three line files exist. say sends one command line,
 * stateValue reads one value back from the answer to "state", and stop sends "quit" and returns
 * the exit code. SerialEnd opens a line by its path in raw mode and reads it without blocking
 * until an expected text arrives.
 */
#pragma once
// A headless virtual station in a process of its own, with its lines in a temp folder.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <string>

struct StationProcess {
    QTemporaryDir dir;
    QString instrument = dir.path() + "/instrument";
    QString panel = dir.path() + "/panel";
    QString scope = dir.path() + "/scope";
    QString transcript = dir.path() + "/transcript";
    QProcess process;

    bool start(const QStringList& extra = {})
    {
        // Standard error goes to the test's own, so standard output holds only the answers that
        // stateValue parses.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        // The ctest list runs the scope's suites once per ScpIsRunning behaviour.
        QStringList running;
        // When ORVEX_TEST_SCOPE_RUNNING is set, its value is passed on as --scope-running.
        if (const QString when = qEnvironmentVariable("ORVEX_TEST_SCOPE_RUNNING"); !when.isEmpty())
            running = {"--scope-running", when};
        process.start(ORVEX_STATION, QStringList{"--headless", "--instrument", instrument, "--panel", panel, "--scope",
                                                 scope, "--transcript", transcript} + running + extra);
        if (!process.waitForStarted()) return false;
        // Polls up to 100 times at 20 ms, about two seconds, for the three line files; false if
        // any is still missing.
        for (int i = 0; i < 100; ++i) {
            if (QFile::exists(instrument) && QFile::exists(scope) && QFile::exists(panel)) return true;
            QThread::msleep(20);
        }
        return false;
    }
    void say(const QString& line)
    {
        process.write((line + "\n").toUtf8());
        process.waitForBytesWritten();
    }
    // One "key=value" of the answer to "state" ("output=on ... missed=3 ..."); -1 without it.
    long long stateValue(const QString& key)
    {
        // Drops earlier output so that an older answer cannot be taken for this one.
        process.readAllStandardOutput();
        say("state");
        QByteArray got;
        while (process.waitForReadyRead(5000)) {
            got += process.readAllStandardOutput();
            // Takes the last "output=" and waits for its newline, so a partly read answer is never
            // parsed; key "missed" in "output=on missed=3" gives 3.
            const int at = got.lastIndexOf("output=");
            if (at < 0 || got.indexOf('\n', at) < 0) continue;
            const QByteArray answer = got.mid(at, got.indexOf('\n', at) - at);
            for (const QByteArray& word : answer.split(' '))
                if (word.startsWith(key.toUtf8() + '=')) return word.mid(key.size() + 1).toLongLong();
            return -1;
        }
        return -1;
    }
    QByteArray transcriptText() const
    {
        QFile f(transcript);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }
    // Ends the station; its exit code (0, unless it crashed or a sanitizer reported).
    int stop()
    {
        if (process.state() != QProcess::NotRunning) {
            say("quit");
            // Kills the station if it has not ended 5 s after "quit".
            if (!process.waitForFinished(5000)) process.kill();
            process.waitForFinished();
        }
        // A crash gives -1 instead of an exit code.
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    ~StationProcess() { stop(); }
};

// The program's side of a serial line, raw.
struct SerialEnd {
    int fd = -1;
    explicit SerialEnd(const QString& path)
    {
        fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        termios t{};
        ::tcgetattr(fd, &t);
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
    ~SerialEnd()
    {
        if (fd >= 0) ::close(fd);
    }
    void write(const std::string& s) { [[maybe_unused]] auto n = ::write(fd, s.data(), s.size()); }
    // Reads until `until` has arrived or the time is up.
    std::string read(const std::string& until, int ms = 2000)
    {
        std::string got;
        ::fcntl(fd, F_SETFL, O_NONBLOCK);
        // Each pass adds 5 to waited whether or not data came, so ms bounds the number of reads
        // rather than the exact time.
        for (int waited = 0; waited < ms && got.find(until) == std::string::npos; waited += 5) {
            char buf[512];
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) got.append(buf, size_t(n));
            else QThread::msleep(5);
        }
        return got;
    }
};
