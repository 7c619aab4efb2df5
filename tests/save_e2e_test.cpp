// A varistor measured up to its limit trip, then saved by the panel's function key:
// the five files, their agreement with each other and with the varistor's law, the
// pictures' size, quality and colours, the running number; and leaving a series unsaved.
#include "VaristorSession.h"

#include "ImageCheck.h"
#include "PdfCheck.h"
#include "XDisplay.h"
#include "XlsRead.h"

#include <QImage>
#include <QMap>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>

namespace {

struct SaveRun : VaristorSession {};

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
    startVaristorRamp("[ARCHIV]\r\nKennwertStromMikroA=500\r\n");
    const QStringList set = waitFor("BR1;", 3000);
    ASSERT_TRUE(set.contains("IR6;") && set.contains("VR2;") && set.contains("BR1;")) << set.join(' ').toStdString();
    station.say("panel S");
    ASSERT_TRUE(waitFor("X;", 20000).contains("X;")) << station.transcriptText().toStdString();
    QThread::msleep(500);
    station.say("panel F");
    const QStringList names = {"Probe_0001.xls", "Probe_0001.crv", "Probe_0001.csv", "Probe_0001.jpg", "Probe_0001xy.jpg",
                               "Probe_0001.pdf"};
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

    // The report: the test, its settings, U at the figure current of 500 µA as the
    // varistor's law has it, every point of the files as a row, the chart as vectors.
    ASSERT_TRUE(pdfcheck::available()) << "poppler-utils missing";
    const QString pdf = data + "/" + names[5];
    const QString report = pdfcheck::text(pdf);
    const QString packed = QString(report).remove(' ');
    for (const char* expected : {"Prüfbericht", "Probe, Nr. 1", "Test : Probe_0001", "Messelement 1 +", "Strombereich 1 mA",
                                 "Spannungsbereich 1 kV", "Stromlimit 80 %"})
        EXPECT_TRUE(packed.contains(QString::fromUtf8(expected).remove(' '))) << expected << "\n" << report.toStdString();
    const auto uk = QRegularExpression(QString::fromUtf8(R"(U bei 500,000 µA\s+(\d+,\d) V)")).match(report);
    ASSERT_TRUE(uk.hasMatch()) << report.toStdString();
    EXPECT_NEAR(number(uk.captured(1)), 459.3, 459.3 * 0.01);
    EXPECT_TRUE(QRegularExpression(QString::fromUtf8(R"(α\s+\d+,\d)")).match(report).hasMatch());
    QStringList rows;
    for (int k = 0; k < count; ++k) rows << QString::number(k + 1) + ' ' + csv[k + 1].split(';').join(' ');
    EXPECT_EQ(pdfcheck::pointRows(report), rows);
    EXPECT_EQ(pdfcheck::rasterImages(pdf), 0);
    EXPECT_TRUE(pdfcheck::bluePointsInsideFrame(pdfcheck::firstPage(pdf)));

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
    // The figures of the series close the side file. The limit trips at 0.8 mA, but the
    // pulse that crosses it is kept, so U(1 mA) is either unreached ("–") or the object's
    // 470 V; U(100 µA) is the object's 470 V * 0.1^(1/30).
    const QRegularExpressionMatch figures =
        QRegularExpression(QString::fromUtf8("Kennwerte: U\\(1 mA\\) = (–|[0-9,]+ V); U\\(100 µA\\) = ([0-9,]+) V; alpha = "))
            .match(side);
    ASSERT_TRUE(figures.hasMatch()) << side.toStdString();
    if (figures.captured(1) != QString::fromUtf8("–")) {
        EXPECT_NEAR(figures.captured(1).chopped(2).replace(',', '.').toDouble(), 470, 5) << side.toStdString();
    }
    EXPECT_NEAR(figures.captured(2).replace(',', '.').toDouble(), 470 * std::pow(0.1, 1.0 / 30), 5) << side.toStdString();
    for (const char* ending : {".xls", ".crv", ".csv", ".jpg", "xy.jpg", ".pdf"})
        EXPECT_TRUE(QFile::exists(data + "/Probe_0003" + ending)) << ending;
    // The reports: the verdict box with the largest deviation, the band drawn.
    for (const auto& [stem, verdict] : {std::pair{"Probe_0002", "i.O."}, std::pair{"Probe_0003", "n.i.O."}}) {
        const QString pdf = data + "/" + stem + ".pdf";
        const QString report = pdfcheck::text(pdf);
        EXPECT_TRUE(QRegularExpression(QString("Urteil\\s+") + QRegularExpression::escape(verdict) + "\\s").match(report).hasMatch())
            << stem << "\n" << report.toStdString();
        EXPECT_TRUE(report.contains(QString::fromUtf8("Größte Abweichung: "))) << stem;
        EXPECT_TRUE(report.contains("Referenz: Probe_0001.crv")) << stem;
        EXPECT_GT(pdfcheck::bandPixels(pdfcheck::firstPage(pdf)), 200) << stem;
    }
    EXPECT_FALSE(QFile::exists(data + "/Probe_0001_ref.txt"));  // no reference at the first save
}

// Saves with nothing measured: right after the start, after a start whose pulses never
// reach the scope, and after a series run with the characteristic box unticked. No set
// holds a point: COUNT 0, the CSV's header alone, the spreadsheet's title row alone, no
// characteristic point in the picture.
TEST_F(SaveRun, NothingMeasuredNothingSaved)
{
    const QByteArray settings = "AAktiv=0\r\nBAktiv=0\r\nCAktiv=1\r\nDAktiv=0\r\nFTastenbelegung=3\r\nTiteleingeben=false\r\n"
                           "LetzterVersuchsPfad=" + data.toUtf8() + "/Leer\r\nLetzteVersuchsNr=1\r\n";
    auto save = [this](int number) {
        station.say("panel F");
        const QString next = QString("LetzteVersuchsNr=%1\r\n").arg(number + 1);
        for (int waited = 0; waited < 10000 && !ini().contains(next); waited += 50) QThread::msleep(50);
        ASSERT_TRUE(ini().contains(next)) << number;
    };
    // A series of a second, started and stopped by the panel.
    auto series = [this] {
        const qsizetype offs = sentCommands().count("X;");
        station.say("panel S");
        waitFor("O;", 3000);
        QThread::msleep(1000);
        station.say("panel S");
        waitUntil([offs](const QStringList& c) { return c.count("X;") > offs; }, 3000);
        QThread::msleep(300);
    };
    startProgram(settings, ORVEX_VIRTUAL_SCOPE);
    waitFor("A;", 5000);
    QThread::msleep(500);
    save(1);
    station.say("panel C+1");  // element "1 +"
    station.say("notrigger on");
    QThread::msleep(300);
    series();
    save(2);
    station.say("notrigger off");
    ASSERT_TRUE(program.terminate());
    {
        // The box unticked, as the program keeps it.
        QFile f(stationDir + "/Config/VENDRICK.INI");
        f.open(QIODevice::ReadOnly);
        QString text = orvex::FromAnsi(f.readAll());
        f.close();
        text.replace(QRegularExpression("\r\nKennlinieAnzeigen=[^\r]*"), "\r\nKennlinieAnzeigen=0");
        ASSERT_TRUE(text.contains("\r\nKennlinieAnzeigen=0\r\n"));
        f.open(QIODevice::WriteOnly);
        f.write(orvex::ToAnsi(text));
    }
    restartProgram(ORVEX_VIRTUAL_SCOPE);
    waitUntil([](const QStringList& c) { return c.count("A;") >= 2; }, 5000);
    QThread::msleep(500);
    const qsizetype pulses = station.transcriptText().count("scope");
    series();
    ASSERT_GT(station.transcriptText().count("scope"), pulses);  // the scope took blocks
    save(3);
    ASSERT_TRUE(program.terminate());

    struct Case {
        const char* what;
        int number;
        bool picture;  // the characteristic picture is due (only with the box ticked)
    } const cases[] = {{"right after the start", 1, true}, {"a start with no pulse", 2, true}, {"box unticked", 3, false}};
    for (const Case& c : cases) {
        const QString stem = QString("Leer_%1").arg(c.number, 4, 10, QChar('0'));
        EXPECT_TRUE(file(stem + ".crv").endsWith("COUNT  0\r\n\r\nBEGIN\r\n\r\n\r\nEND\r\n")) << c.what;
        const QByteArray csv = file(stem + ".csv");
        EXPECT_TRUE(csv.startsWith("U (") && csv.count("\r\n") == 1) << c.what << ": " << csv.toStdString();
        QString error;
        const QStringList rows = readXls(file(stem + ".xls"), &error);
        EXPECT_EQ(rows.size(), 1) << c.what << error.toStdString();
        EXPECT_TRUE(!rows.isEmpty() && rows[0].startsWith("t:U (")) << c.what;
        EXPECT_EQ(QFile::exists(data + "/" + stem + ".jpg"), c.picture) << c.what;
        if (c.picture) {
            QImage picture;
            ASSERT_TRUE(picture.loadFromData(file(stem + ".jpg"), "JPG")) << c.what;
            EXPECT_EQ(pixelsOf(picture, 0, 0, 1), 0) << c.what;  // no blue characteristic point
        }
    }
}

// A reference loaded, a saved series, then the next series saved under the same number
// with the one question answered "Nein" by the keyboard (Enter, on an X display of the
// test's own): every file of the set and the reference's side file stay byte for byte,
// and so does the number.
TEST_F(SaveRun, DeclinedOverwriteKeepsTheSet)
{
    for (const char* tool : {"Xvfb", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    XDisplay x;
    ASSERT_TRUE(x.start());
    QDir().mkpath(data);
    {
        QFile ref(data + "/Referenz.crv");
        ref.open(QIODevice::WriteOnly);
        ref.write("HEADER \r\n\r\nTOPIC  Ref\r\nREMARK \r\nDATE   10.12.2024\r\nTEMP   \r\nDEVICE Orvex\r\nXVAL   V\r\n"
                  "YVAL   A\r\nCOUNT  2\r\n\r\nBEGIN\r\n\r\n4,000000E+2\t1,000000E-5\r\n4,700000E+2\t1,000000E-3\r\n\r\nEND\r\n");
    }
    programEnvironment.insert("QT_QPA_PLATFORM", "xcb");
    programEnvironment.insert("DISPLAY", x.name);
    startVaristorRamp("DateiAutomatik=false\r\nReferenzdatei=" + data.toUtf8() + "/Referenz.crv\r\n");
    // A series up to the trip, saved by the panel's key.
    auto series = [this] {
        const qsizetype offs = sentCommands().count("X;");
        station.say("panel S");
        waitUntil([offs](const QStringList& c) { return c.count("X;") > offs; }, 20000);
        QThread::msleep(500);
    };
    series();
    station.say("panel F");
    const QStringList set{"Probe_0001.crv", "Probe_0001.csv", "Probe_0001.jpg", "Probe_0001.pdf", "Probe_0001.xls",
                          "Probe_0001_ref.txt", "Probe_0001xy.jpg"};
    for (int waited = 0; waited < 10000 && !QFile::exists(data + "/Probe_0001_ref.txt"); waited += 50) QThread::msleep(50);
    QThread::msleep(300);
    QMap<QString, QByteArray> before;
    for (const QString& n : set) {
        before[n] = file(n);
        ASSERT_FALSE(before[n].isEmpty()) << n.toStdString();
    }
    const QString settings = ini();

    series();
    station.say("panel F");
    QString question;
    for (int waited = 0; waited < 10000 && question.isEmpty(); waited += 100) {
        question = x.run("xdotool", {"search", "--onlyvisible", "--name", "^Achtung$"}).section('\n', 0, 0);
        QThread::msleep(100);
    }
    ASSERT_FALSE(question.isEmpty()) << "no overwrite question";
    x.run("xdotool", {"windowfocus", "--sync", question});
    x.run("xdotool", {"key", "Return"});
    for (int waited = 0; waited < 5000 && !x.run("xdotool", {"search", "--onlyvisible", "--name", "^Achtung$"}).isEmpty();
         waited += 100)
        QThread::msleep(100);
    QThread::msleep(500);
    ASSERT_TRUE(program.terminate());
    QStringList names = QDir(data).entryList(QDir::Files, QDir::Name);
    names.removeAll("Referenz.crv");
    EXPECT_EQ(names, set);
    for (const QString& n : set) EXPECT_TRUE(file(n) == before[n]) << n.toStdString();
    EXPECT_EQ(ini(), settings);
    EXPECT_EQ(log().count("Gespeichert: "), 7) << log().toStdString();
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
    int width = 0;
    const QString main = x.widestWindow("^Orvex", &width);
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
