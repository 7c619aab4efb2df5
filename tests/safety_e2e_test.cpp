// What an operator meets first, against the virtual station: a line pulled while the
// high voltage is on, a trip and a fault that stay visible until the next start.
#include "SmallDisk.h"
#include "StationSession.h"

#include "QtPrinters.h"

#include <QRegularExpression>
#include <QTime>

#include <cstdlib>
#include <unistd.h>

namespace {

long cpuTicks(qint64 pid)
{
    QFile f(QString("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    return fields.size() > 13 ? fields[11].toLong() + fields[12].toLong() : -1;
}

struct LogEntry {
    QTime time;
    QString category, text;
};

QList<LogEntry> entries(const QString& log)
{
    QList<LogEntry> out;
    for (const QString& line : log.split("\r\n")) {
        const QStringList f = line.split(';');
        if (f.size() < 3) continue;
        out.push_back({QTime::fromString(f[0], "HH:mm:ss:zzz"), f[1].trimmed(), f.mid(2).join(';')});
    }
    return out;
}

// The first entry with the text at or after `from`; an invalid time when there is none.
QTime firstAt(const QList<LogEntry>& log, const QString& text, const QTime& from = QTime(0, 0))
{
    for (const LogEntry& e : log)
        if (e.text == text && e.time >= from) return e.time;
    return {};
}
QTime firstMatching(const QList<LogEntry>& log, const QRegularExpression& text, const QTime& from = QTime(0, 0))
{
    for (const LogEntry& e : log)
        if (text.match(e.text).hasMatch() && e.time >= from) return e.time;
    return {};
}

struct SafetyRun : StationSession {
    void start(const QByteArray& ini = "AAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=0\r\n")
    {
        startProgram(ini, ORVEX_VIRTUAL_SCOPE);
        waitFor("A;", 5000);
        QThread::msleep(300);
    }
    void panel(const char* line)
    {
        station.say(QString("panel ") + line);
        QThread::msleep(200);
    }
    long cpuOver(int ms)
    {
        const long before = cpuTicks(program.process.processId());
        QThread::msleep(ms);
        return cpuTicks(program.process.processId()) - before;
    }
};

}  // namespace

TEST_F(SafetyRun, LineLostWhileTheHighVoltageIsOn)
{
    start();
    panel("C+1");  // element "1 +", manual setpoint as reported: a few volts, no trip
    panel("S");
    waitFor("O;", 3000);
    QThread::msleep(1500);
    const long plugged = cpuOver(3000);

    const QTime pulled = QTime::currentTime();
    station.say("unplug");
    const long unplugged = cpuOver(3000);
    // The station keeps pulsing and the program keeps measuring: no busy loop on top.
    EXPECT_LE(unplugged, plugged * 3 / 2 + 15) << "clock ticks in 3 s: plugged " << plugged << ", unplugged " << unplugged;

    // The output was on when the line went: the program lost control of it, so its
    // first command on the line when it is back is "X", unasked.
    const qsizetype before = sentCommands().size();
    station.say("replug");
    const QStringList c = waitUntil([before](const QStringList& c) { return c.size() > before + 1; }, 4000);
    ASSERT_GE(c.size(), before + 2);
    EXPECT_EQ(c.mid(before, 2), (QStringList{"X;", "A;"}));  // the "X" first, then the state anew

    // The panel's line: pulled and plugged in, and the next knob turn reaches the instrument.
    const QTime panelPulled = QTime::currentTime();
    station.say("unplug panel");
    QThread::msleep(1500);
    station.say("replug panel");
    QThread::msleep(1500);
    const qsizetype n = sentCommands().size();
    panel("C+1");
    EXPECT_EQ(waitForCommands(int(n) + 1, 2000).mid(n), QStringList{"BR2;"});

    ASSERT_TRUE(program.terminate());
    const QList<LogEntry> l = entries(log());
    const QTime shown = firstAt(l, QString::fromUtf8("Messgerät nicht verbunden"), pulled.addMSecs(-50));
    ASSERT_TRUE(shown.isValid()) << log().toStdString();
    EXPECT_LT(pulled.msecsTo(shown), 2000);
    const QTime back = firstAt(l, QString::fromUtf8("Messgerät verbunden"), shown);
    EXPECT_TRUE(back.isValid());
    // A held message and the standing state name the cause.
    const QString cause = QString::fromUtf8("Hochspannung abgeschaltet: Verbindung zum Messgerät war unterbrochen");
    bool held = false;
    for (const LogEntry& e : l) held |= e.category == "ErrInfo" && e.text == cause && e.time >= back;
    EXPECT_TRUE(held) << log().toStdString();
    EXPECT_TRUE(firstAt(l, "Zustand: " + cause, back).isValid());
    // The panel's line has its own standing state.
    const QTime panelDown = firstAt(l, "Bedienpanel nicht verbunden", panelPulled.addMSecs(-50));
    ASSERT_TRUE(panelDown.isValid());
    EXPECT_TRUE(firstAt(l, "Bedienpanel verbunden", panelDown).isValid());
}

TEST_F(SafetyRun, TripAndFaultStayVisibleUntilTheNextStart)
{
    start();
    panel("C+1");
    panel("D+90");  // 90 % of 200 V: beyond the voltage limit of 160 V
    panel("S");
    QStringList c = waitFor("X;", 8000);
    ASSERT_TRUE(c.contains("X;"));
    QThread::msleep(10000);
    panel("D-90");
    panel("S");  // the next start clears it
    waitUntil([](const QStringList& c) { return c.count("O;") >= 2; }, 3000);
    QThread::msleep(300);
    station.say("fault ZE3");
    QThread::msleep(500);
    ASSERT_TRUE(program.terminate());

    const QList<LogEntry> l = entries(log());
    // The trip names the quantity, its value and the limit (90 % of 200 V against 160 V).
    const QTime trip =
        firstMatching(l, QRegularExpression(QString::fromUtf8("^Zustand: Grenzwert überschritten: U = 1[6-9]\\d,\\d V > 160,0 V$")));
    ASSERT_TRUE(trip.isValid()) << log().toStdString();
    const QTime cleared = firstAt(l, QString::fromUtf8("Zustand zurückgesetzt"), trip);
    ASSERT_TRUE(cleared.isValid());
    EXPECT_GE(trip.msecsTo(cleared), 10000);  // still standing ten seconds later
    EXPECT_TRUE(firstAt(l, "Zustand: Fehler ZE3", cleared).isValid());
    bool shown = false;  // and in the message window, never as an empty box
    for (const LogEntry& e : l) shown |= e.category == "ErrInfo" && e.text == "Fehler ZE3";
    EXPECT_TRUE(shown);
}

// The station's disk is full: a setting written meanwhile leaves the configuration
// file as it was, the operator is told, and the setting reaches the file once there
// is room again.
TEST_F(SafetyRun, FullDiskKeepsTheConfiguration)
{
    const SmallDisk disk(root.path(), "256k");
    if (!disk.mounted) GTEST_SKIP() << "needs root to mount a small tmpfs";
    start("AAktiv=1\r\n");
    QThread::msleep(1000);
    const QString iniPath = stationDir + "/Config/VENDRICK.INI";
    auto readIni = [&iniPath] {
        QFile f(iniPath);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray before = readIni();
    ASSERT_TRUE(before.contains("StromLimit=80\r\n"));
    QFile filler(root.path() + "/filler");
    filler.open(QIODevice::WriteOnly);
    while (filler.write(QByteArray(4096, 'x')) == 4096 && filler.flush()) {
    }
    filler.close();

    panel("A-3");  // the current limit 80 % -> 77 %, written at once
    QThread::msleep(1500);
    EXPECT_EQ(readIni(), before);  // byte for byte

    QFile::remove(root.path() + "/filler");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000 && !readIni().contains("Stromlimit=77\r\n")) QThread::msleep(100);
    EXPECT_TRUE(readIni().contains("Stromlimit=77\r\n"));
    ASSERT_TRUE(program.terminate());
    EXPECT_TRUE(log().contains(";ErrInfo   ;Konfiguration konnte nicht gespeichert werden: No space left on device"))
        << log().toStdString();
}
