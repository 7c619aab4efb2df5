// A varistor measured up to its limit trip, then saved by the panel's function key:
// the five files, their agreement with each other and with the varistor's law, the
// pictures' size, quality and colours, the running number; and leaving a series unsaved.
#include "StationSession.h"

#include "ImageCheck.h"
#include "XDisplay.h"

#include <QImage>
#include <QStandardPaths>

#include <cmath>

namespace {

struct SaveRun : StationSession {
    QString data = stationDir + "/Data";
    QByteArray file(const QString& name) const
    {
        QFile f(data + "/" + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The varistor ramp ready to start: 1 mA range with its limit at 80 %, 1 kV range,
    // element "1 +", from 300 V in steps of 5 V, one per pulse; saves by the panel's key.
    void startVaristorRamp()
    {
        startProgram("AAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=1\r\nStromLimit=80\r\nSpannungsLimit=100\r\n"
                     "SpannungsStartwert=300\r\nSpannungsSchrittweite=5\r\nFTastenbelegung=3\r\nTiteleingeben=false\r\n"
                     "LetzterVersuchsPfad=" + stationDir.toUtf8() + "/Data/Probe\r\nLetzteVersuchsNr=1\r\n",
                     ORVEX_VIRTUAL_SCOPE);
        waitFor("A;", 5000);
        QThread::msleep(300);
        // A list knob moves one entry per turn message.
        for (const char* turn : {"A+1", "A+1", "A+1", "A+1", "A+1", "A+1", "B+1", "B+1", "C+1"}) {
            station.say(QString("panel ") + turn);
            QThread::msleep(150);
        }
    }
    QString ini() const
    {
        QFile f(stationDir + "/Config/VENDRICK.INI");
        f.open(QIODevice::ReadOnly);
        return orvex::FromAnsi(f.readAll());
    }
};

double number(QString text) { return text.replace(',', '.').toDouble(); }

// The visible window whose title matches, waited for; empty when none came.
QString windowNamed(const XDisplay& x, const QString& title, int ms = 5000)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        const QString found = x.run("xdotool", {"search", "--onlyvisible", "--name", title});
        if (!found.isEmpty()) return found.split('\n').first();
        QThread::msleep(100);
    }
    return {};
}

}  // namespace

TEST_F(SaveRun, VaristorUpToItsTripThenThePanelSaves)
{
    startVaristorRamp();
    const QStringList set = waitFor("BR1;", 3000);
    ASSERT_TRUE(set.contains("IR6;") && set.contains("VR2;") && set.contains("BR1;")) << set.join(' ').toStdString();
    station.say("panel S");
    ASSERT_TRUE(waitFor("X;", 20000).contains("X;")) << station.transcriptText().toStdString();
    QThread::msleep(500);
    station.say("panel F");
    const QStringList names = {"Probe_0001.xls", "Probe_0001.crv", "Probe_0001.csv", "Probe_0001.jpg", "Probe_0001xy.jpg"};
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 10000 && !(QFile::exists(data + "/" + names.last()) && ini().contains("LetzteVersuchsNr=2")))
        QThread::msleep(50);
    for (const QString& n : names) ASSERT_TRUE(QFile::exists(data + "/" + n)) << n.toStdString();
    EXPECT_TRUE(ini().contains("LetzteVersuchsNr=2\r\n"));
    EXPECT_TRUE(ini().contains("LetzterVersuchsPfad=" + data + "/Probe\r\n"));

    // CRV and CSV: the same points, the count agreeing with the lines.
    const QStringList crv = orvex::FromAnsi(file("Probe_0001.crv")).split("\r\n");
    const QStringList csv = orvex::FromAnsi(file("Probe_0001.csv")).split("\r\n", Qt::SkipEmptyParts);
    ASSERT_GT(crv.size(), 16);
    ASSERT_TRUE(crv[9].startsWith("COUNT  "));
    const int count = crv[9].mid(7).toInt();
    const qsizetype begin = crv.indexOf("BEGIN");
    const qsizetype end = crv.indexOf("END");
    EXPECT_EQ(end - begin - 3, count);  // an empty line after BEGIN and before END
    EXPECT_EQ(csv.size() - 1, count);
    EXPECT_EQ(csv[0], QString::fromUtf8("U (kV);I (mA)"));
    EXPECT_GE(count, 10);
    int onTheKnee = 0;
    for (int k = 0; k < count; ++k) {
        const QStringList c = csv[k + 1].split(';');
        const QStringList r = crv[begin + 2 + k].split('\t');
        ASSERT_EQ(c.size(), 2);
        ASSERT_EQ(r.size(), 2);
        const double u = number(c[0]) * 1000, iMilli = number(c[1]);
        // CRV: seven digits; CSV: eight decimals in the display's unit.
        EXPECT_NEAR(number(r[0]), u, 1e-6 * std::fabs(u) + 0.5e-8 * 1000) << k;
        EXPECT_NEAR(number(r[1]), iMilli * 1e-3, 1e-6 * std::fabs(iMilli * 1e-3) + 0.5e-8 * 1e-3) << k;
        // Above 20 µA the voltage is the varistor's: I = U/1 GOhm + 1 mA (U/470 V)^30.
        if (iMilli > 0.02) {
            ++onTheKnee;
            const double expected = 470.0 * std::pow(iMilli - u / 1e6, 1.0 / 30.0);
            EXPECT_NEAR(u, expected, 0.04 * expected) << "point " << k << ": " << csv[k + 1].toStdString();
        }
    }
    EXPECT_GE(onTheKnee, 3);

    // The pictures: 1024 x 768 at quality 90; the characteristic in blue, alone.
    for (const QString& n : {names[3], names[4]}) {
        const QByteArray jpg = file(n);
        QImage image;
        ASSERT_TRUE(image.loadFromData(jpg, "JPG")) << n.toStdString();
        EXPECT_EQ(image.size(), QSize(1024, 768));
        const qsizetype dqt = jpg.indexOf("\xFF\xDB");
        ASSERT_GT(dqt, 0);
        const QByteArray first(jpg.constData() + dqt + 5, 8);
        EXPECT_EQ(first, QByteArray("\x03\x02\x02\x03\x02\x02\x03\x03", 8)) << n.toStdString();
    }
    QImage kennlinie, last;
    kennlinie.loadFromData(file(names[3]), "JPG");
    last.loadFromData(file(names[4]), "JPG");
    EXPECT_GT(pixelsOf(kennlinie, 0, 0, 1), count * 4);
    // Not the live curve's colours (rising green, falling aqua), nor the screen's yellow points.
    EXPECT_EQ(pixelsOf(kennlinie, 0, 1, 0), 0);
    EXPECT_EQ(pixelsOf(kennlinie, 0, 1, 1), 0);
    EXPECT_EQ(pixelsOf(kennlinie, 1, 1, 0), 0);
    EXPECT_GT(pixelsOf(last, 0, 1, 0), 100);  // the last picture keeps the live curve

    ASSERT_TRUE(program.terminate());
    EXPECT_TRUE(log().contains("Gespeichert: " + data + "/Probe_0001.crv"));
}

// A saved varistor series as the reference: the same object again passes, an RC
// parallel circuit fails; each save logs the comparison and writes its side file.
TEST_F(SaveRun, ReferenceComparisonAtTheSave)
{
    startVaristorRamp();
    // One series up to the trip, saved by the panel's key; the file saved is then named
    // as the reference for the next start.
    auto seriesAndSave = [this](int number) {
        const qsizetype offs = sentCommands().count("X;");
        station.say("panel S");
        waitUntil([offs](const QStringList& c) { return c.count("X;") > offs; }, 20000);
        QThread::msleep(500);
        station.say("panel F");
        const QString crv = data + QString("/Probe_%1.crv").arg(number, 4, 10, QChar('0'));
        for (int waited = 0; waited < 10000 && !QFile::exists(crv); waited += 50) QThread::msleep(50);
        QThread::msleep(300);
        return QFile::exists(crv);
    };
    ASSERT_TRUE(seriesAndSave(1));
    ASSERT_TRUE(program.terminate());
    {
        QFile f(stationDir + "/Config/VENDRICK.INI");
        f.open(QIODevice::Append);
        f.write(("[PROGRAMM]\r\nReferenzdatei=" + data + "/Probe_0001.crv\r\n").toUtf8());
    }
    restartProgram(ORVEX_VIRTUAL_SCOPE);
    waitUntil([](const QStringList& c) { return c.count("A;") >= 2; }, 5000);
    QThread::msleep(500);
    ASSERT_TRUE(seriesAndSave(2));
    station.say("object rc");
    QThread::msleep(300);
    ASSERT_TRUE(seriesAndSave(3));
    ASSERT_TRUE(program.terminate());

    const QString l = log();
    EXPECT_TRUE(l.contains("Referenzkennlinie: " + data + "/Probe_0001.crv")) << l.toStdString();
    const qsizetype pass = l.indexOf(QString::fromUtf8("Referenzvergleich i.O.: "));
    const qsizetype fail = l.indexOf(QString::fromUtf8("Referenzvergleich n.i.O.: "));
    ASSERT_GE(pass, 0) << l.toStdString();
    ASSERT_GT(fail, pass) << l.toStdString();
    // The side files name the reference and judge every point; the five result files are
    // there as before.
    const QString side = orvex::FromAnsi(file("Probe_0002_ref.txt"));
    EXPECT_TRUE(side.startsWith("Referenz: " + data + "/Probe_0001.crv\r\nToleranz: 10,00 %\r\nErgebnis: i.O.\r\n"))
        << side.toStdString();
    EXPECT_TRUE(orvex::FromAnsi(file("Probe_0003_ref.txt")).contains("Ergebnis: n.i.O.\r\n"));
    for (const char* ending : {".xls", ".crv", ".csv", ".jpg", "xy.jpg"})
        EXPECT_TRUE(QFile::exists(data + "/Probe_0003" + ending)) << ending;
    EXPECT_FALSE(QFile::exists(data + "/Probe_0001_ref.txt"));  // no reference at the first save
}

// A series measured and not saved: "Ende" asks, and No (Enter) keeps the program
// running; SIGTERM then ends it at once, without a question.
TEST_F(SaveRun, LeavingWithAnUnsavedSeries)
{
    XDisplay x;
    if (QStandardPaths::findExecutable("xdotool").isEmpty() || !x.start()) GTEST_SKIP() << "no Xvfb or xdotool";
    programEnvironment.insert("DISPLAY", x.name);
    programEnvironment.insert("QT_QPA_PLATFORM", "xcb");
    startVaristorRamp();
    ASSERT_TRUE(waitFor("BR1;", 3000).contains("BR1;"));
    station.say("panel S");
    ASSERT_TRUE(waitFor("X;", 20000).contains("X;"));
    QThread::msleep(500);

    // The main window is the widest of the program's; "Ende" is the top bar's last button.
    ASSERT_FALSE(windowNamed(x, "^Orvex").isEmpty());
    QString main;
    int width = 0;
    for (const QString& w : x.run("xdotool", {"search", "--onlyvisible", "--name", "^Orvex"}).split('\n'))
        for (const QString& l : x.run("xdotool", {"getwindowgeometry", "--shell", w}).split('\n'))
            if (l.startsWith("WIDTH=") && l.mid(6).toInt() > width) {
                width = l.mid(6).toInt();
                main = w;
            }
    ASSERT_GT(width, 800);
    x.run("xdotool", {"mousemove", "--window", main, QString::number(width - 40), "15", "click", "1"});
    const QString dialog = windowNamed(x, "^Achtung$");
    ASSERT_FALSE(dialog.isEmpty()) << "no question";
    x.run("xdotool", {"windowfocus", "--sync", dialog});
    x.run("xdotool", {"key", "--window", dialog, "Return"});
    QThread::msleep(1500);
    EXPECT_EQ(program.process.state(), QProcess::Running);
    EXPECT_TRUE(windowNamed(x, "^Achtung$", 500).isEmpty());

    ASSERT_TRUE(program.terminate());
    // The log (written at the end) holds the one question: the signal asked nothing.
    EXPECT_EQ(log().count(QString::fromUtf8("Kennlinie nicht gespeichert. Trotzdem beenden?")), 1);
    const QStringList sent = sentCommands();
    EXPECT_EQ(sent.mid(sent.size() - 3), (QStringList{"X;", "S0;", "B0;"}));
}
