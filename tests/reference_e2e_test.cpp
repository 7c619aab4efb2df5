// The reference verdict repeats: a series saved as the reference, then five more series
// of the same object pass every time and an RC circuit fails every time, for a varistor
// in a small and in a large current range and a diode in reverse, at 200 pulses a second.
#include "StationSession.h"

#include <QRegularExpression>

namespace {

struct ReferenceRun : StationSession {
    QString data = stationDir + "/Data";
    int next = 1;  // the number the next save takes

    QString iniText() const
    {
        QFile f(stationDir + "/Config/VENDRICK.INI");
        f.open(QIODevice::ReadOnly);
        return orvex::FromAnsi(f.readAll());
    }
    QString sideFile(int number) const
    {
        QFile f(data + QString("/Probe_%1_ref.txt").arg(number, 4, 10, QChar('0')));
        return f.open(QIODevice::ReadOnly) ? orvex::FromAnsi(f.readAll()) : QString();
    }
    // One autostart ramp up to its current limit, then saved by the panel's function key;
    // the number it was saved under, 0 when it was not.
    int seriesAndSave()
    {
        const qsizetype offs = sentCommands().count("X;");
        station.say("panel S");
        waitUntil([offs](const QStringList& c) { return c.count("X;") > offs; }, 30000);
        QThread::msleep(300);
        station.say("panel F");
        const QString done = QString("LetzteVersuchsNr=%1\r\n").arg(next + 1);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 15000 && !iniText().contains(done)) QThread::msleep(50);
        return iniText().contains(done) ? next++ : 0;
    }
    // The program once more, with the series `number` as its reference.
    void restartWithReference(int number)
    {
        ASSERT_TRUE(program.terminate());
        const QString line = "Referenzdatei=" + data + QString("/Probe_%1.crv").arg(number, 4, 10, QChar('0'));
        QString ini = iniText();
        static const QRegularExpression old("Referenzdatei=[^\r\n]*");
        if (ini.contains(old)) ini.replace(old, line);
        else ini += "[PROGRAMM]\r\n" + line + "\r\n";
        QFile f(stationDir + "/Config/VENDRICK.INI");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(orvex::ToAnsi(ini));
        f.close();
        const qsizetype asked = sentCommands().count("A;");
        restartProgram(ORVEX_VIRTUAL_SCOPE);
        waitUntil([asked](const QStringList& c) { return c.count("A;") > asked; }, 5000);
        QThread::msleep(500);
    }
};

}  // namespace

TEST_F(ReferenceRun, SameObjectPassesEveryTimeAnotherFailsEveryTime)
{
    // Ranges and element by the knobs; the ramp from 1 % in steps of 1 % of the voltage
    // range, up to 80 % of the current range. Only the CRV and CSV are saved (pictures and
    // spreadsheet would only make the run longer).
    startProgram("AAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=1\r\nStromLimit=80\r\nSpannungsLimit=100\r\n"
                 "SpannungsStartwert=10\r\nSpannungsSchrittweite=10\r\nFTastenbelegung=3\r\nTiteleingeben=false\r\n"
                 "SpeichernalsJpg=false\r\nSpeichernletztesBild=false\r\nSpeichernalsXLS=false\r\n"
                 "LetzterVersuchsPfad=" + data.toUtf8() + "/Probe\r\nLetzteVersuchsNr=1\r\n",
                 ORVEX_VIRTUAL_SCOPE);
    waitFor("A;", 5000);
    QThread::msleep(300);
    station.say("pulse-hz 200");
    struct Setup {
        const char* what;
        const char* object;
        QStringList turns;     // from the setup before
        QStringList commands;  // what the instrument then holds
    };
    const Setup setups[] = {
        {"varistor-470, 1 kV, 100 µA", "varistor-470", {"A+1", "A+1", "A+1", "B+1", "B+1", "C+1"}, {"IR3;", "VR2;", "BR1;"}},
        {"varistor-470, 1 kV, 1 mA", "varistor-470", {"A+1", "A+1", "A+1"}, {"IR6;"}},
        {"diode in reverse, 2 kV, 1 mA", "diode", {"B+1", "C+1"}, {"VR3;", "BR2;"}},
    };
    for (const Setup& s : setups) {
        SCOPED_TRACE(s.what);
        station.say(QString("object ") + s.object);
        // A list knob moves one entry per turn message.
        for (const QString& turn : s.turns) {
            station.say("panel " + turn);
            QThread::msleep(150);
        }
        waitUntil([&s](const QStringList& c) {
            return std::all_of(s.commands.begin(), s.commands.end(), [&c](const QString& k) { return c.contains(k); });
        }, 5000);
        const int reference = seriesAndSave();
        ASSERT_GT(reference, 0);
        restartWithReference(reference);
        for (int run = 0; run < 5; ++run) {
            const int n = seriesAndSave();
            ASSERT_GT(n, 0);
            EXPECT_TRUE(sideFile(n).contains("Ergebnis: i.O.\r\n")) << "run " << run << ":\n" << sideFile(n).toStdString();
        }
        station.say("object rc");
        QThread::msleep(200);
        const int rc = seriesAndSave();
        ASSERT_GT(rc, 0);
        EXPECT_TRUE(sideFile(rc).contains("Ergebnis: n.i.O.\r\n")) << sideFile(rc).toStdString();
    }
}
