// The virtual station with its window, driven by standard input: it keeps answering
// while the test object changes, and ends within a second of SIGTERM in every state.
#include "StationProcess.h"

#include "QtPrinters.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <csignal>

namespace {

struct WindowStation {
    // Each instance runs one station process whose instrument, panel and scope endpoints live in
    // its own temporary directory, so the states in the test never share files.
    QTemporaryDir dir;
    QProcess process;
    bool start()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the station build its window without any display.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        // Standard error goes straight through to the test's output, while standard output stays
        // in the process for say() to read.
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(ORVEX_STATION, {"--instrument", dir.path() + "/instrument", "--panel", dir.path() + "/panel",
                                      "--scope", dir.path() + "/scope"});
        if (!process.waitForStarted()) return false;
        // Polls about two seconds, in 20 ms steps, for the scope endpoint; start() reports success
        // only once that path exists.
        for (int i = 0; i < 100 && !QFile::exists(dir.path() + "/scope"); ++i) QThread::msleep(20);
        return QFile::exists(dir.path() + "/scope");
    }
    // A command line; with `until`, what the station prints up to that text.
    QString say(const QString& line, const QByteArray& until = {})
    {
        // Output left over from earlier lines is dropped, so only what follows this line is
        // gathered.
        process.readAll();
        process.write((line + "\n").toUtf8());
        process.waitForBytesWritten();
        QByteArray got;
        // With an empty `until` the loop never runs and an empty string comes back; otherwise it
        // waits up to 100 times 20 ms and returns whatever arrived, even without the text.
        for (int i = 0; i < 100 && !until.isEmpty() && !got.contains(until); ++i) {
            process.waitForReadyRead(20);
            got += process.readAll();
        }
        return QString::fromUtf8(got);
    }
};

}  // namespace

TEST(StationWindow, ObjectChangesAndTheEndInEveryState)
{
    const QStringList objects{"gdt", "diode", "rc", "varistor-1k", "open", "varistor-470"};
    struct State {
        const char* what;
        std::function<void(WindowStation&)> enter;
    } const states[] = {
        {"idle", [](WindowStation&) {}},
        {"after object changes",
         [&objects](WindowStation& s) {
             // Goes through all six objects in turn, so the station ends on varistor-470.
             for (const QString& o : objects) s.say("object " + o);
         }},
        {"output on, pulsing",
         [](WindowStation& s) {
             // Selects element 1, sets 500 and switches on over the instrument line, then waits
             // for Z1 so the object change happens while pulsing.
             SerialEnd line(s.dir.path() + "/instrument");
             line.write("BR1;S500;O;");
             line.read("Z1");
             s.say("object gdt");
         }},
        {"silent", [](WindowStation& s) { s.say("silent on"); }},
        {"unplugged", [](WindowStation& s) { s.say("unplug"); }},
    };
    for (const State& state : states) {
        // A fresh station for each state, so each SIGTERM meets exactly one state.
        WindowStation station;
        ASSERT_TRUE(station.start()) << state.what;
        state.enter(station);
        // Still answering: the object switch ran through the window without a hang.
        EXPECT_TRUE(station.say("state", "object=").contains("object=")) << state.what;
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(station.process.processId()), SIGTERM);
        // Timed from the signal: the station must finish within a second and exit with code 0.
        EXPECT_TRUE(station.process.waitForFinished(1000)) << state.what;
        EXPECT_LT(t.elapsed(), 1000) << state.what;
        EXPECT_EQ(station.process.exitCode(), 0) << state.what;
        // A station that ignored SIGTERM is killed so it cannot outlive the test.
        if (station.process.state() != QProcess::NotRunning) station.process.kill();
    }
}
