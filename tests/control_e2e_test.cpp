// The program against the virtual station: start-up, panel, start and stop,
// instrument errors, a pulled line, and the end by SIGTERM.
#include "StationSession.h"

#include "QtPrinters.h"

namespace {

struct Transcript {
    double time;
    QString side, direction, text;
};

QList<Transcript> parse(const QByteArray& bytes)
{
    QList<Transcript> out;
    for (const QByteArray& line : bytes.split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 4) continue;
        out.push_back({f[0].toDouble(), f[1], f[2], QString::fromLatin1(line.mid(f[0].size() + f[1].size() + f[2].size() + 3))});
    }
    return out;
}

long cpuTicks(qint64 pid)
{
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() > 15 ? fields[13].toLong() + fields[14].toLong() : -1;
}

struct ControlRun : StationSession {};

}  // namespace

TEST_F(ControlRun, OperatorSessionAgainstTheStation)
{
    startProgram("AAktiv=1\r\nCAktiv=1\r\nDAktiv=1\r\n", "/nonexistent/libtiepie.so");

    // About 1.5 s after start the program asks for the instrument's settings.
    QStringList c = waitForCommands(1);
    ASSERT_EQ(c, QStringList{"A;"});
    EXPECT_LT(parse(station.transcriptText())[0].time, 4.0);

    station.say("panel C+1");  // knob C on the element: "1 +"
    EXPECT_EQ(waitForCommands(2).mid(1), QStringList{"BR1;"});
    QThread::msleep(300);
    station.say("panel S");  // autostart: start value, then on
    EXPECT_EQ(waitForCommands(4).mid(2), (QStringList{"S10;", "O;"}));
    QThread::msleep(300);
    station.say("panel S");  // running: off
    EXPECT_EQ(waitForCommands(5).mid(4), QStringList{"X;"});

    station.say("panel C-1");  // back to "Aus": a start is refused
    EXPECT_EQ(waitForCommands(6).mid(5), QStringList{"BR0;"});
    QThread::msleep(300);
    station.say("panel S");
    QThread::msleep(500);
    EXPECT_EQ(waitForCommands(7, 300).size(), 6);

    station.say("panel A-3");  // knob A on the limit: 80 % -> 77 %, stored at once
    QThread::msleep(500);
    QFile ini(stationDir + "/Config/VENDRICK.INI");
    ini.open(QIODevice::ReadOnly);
    EXPECT_TRUE(ini.readAll().contains("Stromlimit=77\r\n"));

    // An instrument error is answered with "X" in the same receive event.
    station.say("panel C+1");
    waitForCommands(7);
    QThread::msleep(300);
    station.say("fault ZE2");
    c = waitForCommands(8);
    ASSERT_EQ(c.mid(7), QStringList{"X;"});
    QList<Transcript> t = parse(station.transcriptText());
    double zeTime = 0, xTime = 0;
    for (const Transcript& e : t) {
        if (e.text == "ZE2<13><10>") zeTime = e.time;
        if (e.text == "X;" && e.time >= zeTime && zeTime > 0 && xTime == 0) xTime = e.time;
    }
    EXPECT_LT(xTime - zeTime, 0.1);

    // The line is pulled and plugged in again: no busy loop, and the next command gets through.
    station.say("unplug");
    QThread::msleep(300);
    const long before = cpuTicks(program.process.processId());
    QThread::msleep(2000);
    const long spent = cpuTicks(program.process.processId()) - before;
    EXPECT_LT(spent, 50) << "clock ticks of CPU in 2 s with the line pulled";
    station.say("replug");
    QThread::msleep(300);
    station.say("panel S");
    EXPECT_EQ(waitForCommands(10).mid(8), (QStringList{"S10;", "O;"}));

    // SIGTERM ends the program like its close button: off, setpoint 0, local, 200 ms apart.
    QElapsedTimer ending;
    ending.start();
    ASSERT_TRUE(program.terminate(8000));
    EXPECT_LT(ending.elapsed(), 5000);
    t = parse(station.transcriptText());
    QList<Transcript> sent;
    for (const Transcript& e : t)
        if (e.side == "instrument" && e.direction == "<") sent << e;
    ASSERT_GE(sent.size(), 3);
    const Transcript& x = sent[sent.size() - 3];
    const Transcript& s0 = sent[sent.size() - 2];
    const Transcript& b0 = sent[sent.size() - 1];
    EXPECT_EQ((QStringList{x.text, s0.text, b0.text}), (QStringList{"X;", "S0;", "B0;"}));
    EXPECT_NEAR(s0.time - x.time, 0.2, 0.1);
    EXPECT_NEAR(b0.time - s0.time, 0.2, 0.1);

    const QString l = log();
    EXPECT_TRUE(l.contains(QString::fromUtf8(";ErrInfo   ;Wählen Sie ein Messelement aus !"))) << l.toStdString();
    EXPECT_TRUE(l.contains(QString::fromUtf8(";ErrInfo   ;Fehlerstromerkennung ausgelöst")));
}
