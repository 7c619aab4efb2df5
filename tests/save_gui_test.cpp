// The save as the operator meets it in the real main window: the name and title
// questions, the title lines, the running number and its limits, the overwrite
// question for the set, a cancelled title, a refused name, the choice of the data folder; the
// screen gets its styling and live curve back afterwards; the test report with the set,
// to the printer, switched off, and a disk that fills while the report is written.
#include "MainWindowFixture.h"

#include "ChartMenu.h"
#include "Config.h"
#include "Export.h"
#include "ImageCheck.h"
#include "MeasurementState.h"
#include "PdfCheck.h"
#include "SmallDisk.h"

#include <QMap>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextDocument>

using namespace orvex;
using namespace orvex::testing;
using pdfcheck::pointRows;

class SaveGuiTest : public QObject {
    Q_OBJECT

private slots:
    // With the archive's server unreachable every save still writes its files, and
    // the top bar counts the series waiting in the outbox.
    void savesWaitForAnUnreachableArchive()
    {
        Window w("Titeleingeben=false\r\nLetzterVersuchsPfad=\r\nLetzteVersuchsNr=1\r\n[ARCHIV]\r\n"
                 "Datenbank=postgresql://orvex@/archiv?host=/nonexistent&port=1\r\n");
        Answers a;
        a.steps = {Answers::type("Probe")};
        for (int n = 0; n < 3; ++n) w.save();
        QCOMPARE(filesIn(w.data).size(), 18);
        QTRY_COMPARE(w.main->TopBar()->Figures->text(), QString::fromUtf8("Archiv: 3 ausstehend"));
        QVERIFY(QFile::exists(w.station.dir.path() + "/Archiv/orvex-archiv-ausgang.sqlite"));
    }

    void namesTitlesAndTheRunningNumber()
    {
        Window w("LetzterVersuchsPfad=\r\nLetzteVersuchsNr=1\r\n");
        Answers a;
        QVERIFY(w.main->TopBar()->Testheader->text().isEmpty());

        // No name yet: it is asked for, then the title.
        a.steps = {Answers::type("Probe"), Answers::type("Erster Versuch")};
        w.save();
        QCOMPARE(a.prompts, QStringList({QString::fromUtf8("Dateiname für diesen Test"), QString::fromUtf8("Titel für diesen Test")}));
        QCOMPARE(filesIn(w.data), QStringList({"Probe_0001.crv", "Probe_0001.csv", "Probe_0001.jpg", "Probe_0001.pdf",
                                                "Probe_0001.xls", "Probe_0001xy.jpg"}));
        QCOMPARE(w.main->Chart()->TitleLines, QStringList({"Test  : Erster Versuch", "Datei : Probe_0001"}));
        QVERIFY(w.file("Probe_0001.crv").contains("TOPIC  Erster Versuch\r\n"));
        QVERIFY(w.file("Probe_0001.crv").contains("COUNT  3\r\n"));
        QCOMPARE(w.main->TopBar()->LfdNr->value(), 2);
        const QString folder = w.main->TopBar()->Testpfad->text().trimmed();
        QVERIFY(w.ini().contains("LetzterVersuchsPfad=" + folder + "/Probe\r\n"));
        QVERIFY(w.ini().contains("LetzteVersuchsNr=2\r\n"));
        w.expectScreenRestored();

        // A cancelled title: nothing written, number and configuration as they were,
        // the title lines stay; and F3 opens the next save at once.
        const QString before = w.ini();
        a.steps = {Answers::escape};
        w.save();
        QCOMPARE(filesIn(w.data).size(), 6);
        QCOMPARE(w.main->TopBar()->LfdNr->value(), 2);
        QCOMPARE(w.ini(), before);
        QCOMPARE(w.main->Chart()->TitleLines, QStringList({"Test  : Erster Versuch", "Datei : Probe_0002"}));
        a.steps = {Answers::escape};
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.main.get(), Qt::Key_F3);
        QTest::qWait(50);
        QCOMPARE(a.prompts.size(), 4);

        // Without the title question: one title line, and TOPIC keeps the title of the run.
        Options().Titeleingeben = false;
        w.save();
        QCOMPARE(w.main->Chart()->TitleLines, QStringList({"Test : Probe_0002"}));
        QVERIFY(w.file("Probe_0002.crv").contains("TOPIC  Erster Versuch\r\n"));
        QCOMPARE(w.main->TopBar()->LfdNr->value(), 3);

        // The number stops at 9999.
        w.main->TopBar()->LfdNr->setValue(9999);
        w.save();
        QVERIFY(QFile::exists(w.data + "/Probe_9999.csv"));
        QCOMPARE(w.main->TopBar()->LfdNr->value(), 9999);
        QVERIFY(w.ini().contains("LetzteVersuchsNr=9999\r\n"));

        // The same number again: one question for the set listing every file of it,
        // shown as it stands; Enter answers "Nein" and leaves every file as it was.
        const QByteArray csv = w.file("Probe_9999.csv");
        Acquisition().KennpunktIndex = 1;
        a.steps.push_back(Answers::enter);
        a.prompts.clear();
        w.save();
        QCOMPARE(a.prompts.size(), 1);
        for (const char* n : {"Probe_9999.xls", "Probe_9999.crv", "Probe_9999.csv", "Probe_9999.jpg", "Probe_9999xy.jpg",
                              "Probe_9999.pdf"})
            QVERIFY2(a.prompts[0].contains(n), n);
        QVERIFY(a.prompts[0].contains(QString::fromUtf8("Alle überschreiben ?")));
        QCOMPARE(w.file("Probe_9999.csv"), csv);
        w.expectScreenRestored();
        // "Ja" replaces the set: two points now.
        a.steps.push_back(Answers::yes);
        w.save();
        QCOMPARE(a.prompts.size(), 2);
        QVERIFY(w.file("Probe_9999.crv").contains("COUNT  2\r\n"));
        QVERIFY(w.file("Probe_9999.xls") != QByteArray());
    }

    void reportWithTheSetAndToThePrinter()
    {
        Window w("LetzterVersuchsPfad=\r\nLetzteVersuchsNr=1\r\nTiteleingeben=nein\r\n");
        Answers a;
        w.main->TopBar()->Testheader->setText("Probe");
        w.save();
        const QString saved = pdfcheck::text(w.data + "/Probe_0001.pdf");
        QVERIFY2(saved.contains(QString::fromUtf8("Prüfbericht")), "pdftotext (poppler-utils) is needed");
        QVERIFY(saved.contains("Probe, Nr. 1"));
        QVERIFY(saved.contains("Test : Probe_0001"));
        QCOMPARE(pointRows(saved), QStringList({"1 0,50000000 100,00000000", "2 1,00000000 200,00000000",
                                                "3 1,50000000 300,00000000"}));

        // "Bericht" in the print choice: the same pages to the printer, portrait.
        QTemporaryDir out;
        const QString printed = out.filePath("bericht.pdf");
        qputenv("ORVEX_PRINT_PDF", printed.toLocal8Bit());
        w.main->ChartMenu()->Bericht1->trigger();
        QTest::keyClick(w.main.get(), Qt::Key_F4);
        qunsetenv("ORVEX_PRINT_PDF");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(printed), 5000);
        const QString text = pdfcheck::text(printed);
        QCOMPARE(pointRows(text), pointRows(saved));
        QVERIFY(text.contains("Probe_0002"));  // named as the next save would name it
        QVERIFY(text.contains("Seite 2 von 2"));
        QVERIFY(pdfcheck::run("pdfinfo", {printed}).contains("(A4)"));

        // Switched off in the setup: no report with the next save.
        Options().PDFBericht = false;
        w.save();
        QVERIFY(QFile::exists(w.data + "/Probe_0002.csv"));
        QVERIFY(!QFile::exists(w.data + "/Probe_0002.pdf"));
        Options().PDFBericht = true;
    }

    // The disk fills while the report is written: the files of the set stay as they
    // were, no report and no half file is left, and the message names the report.
    void diskFullAtTheReport()
    {
        Window w("LetzterVersuchsPfad=\r\nLetzteVersuchsNr=1\r\nTiteleingeben=nein\r\nDateiAutomatik=nein\r\n");
        QDir().mkpath(w.data);
        const SmallDisk disk(w.data, "1m");
        if (!disk.mounted) QSKIP("a small disk needs root");
        Answers a;
        w.main->TopBar()->Testheader->setText("Probe");
        Options().PDFBericht = false;
        w.save();
        Options().PDFBericht = true;
        QCOMPARE(filesIn(w.data).size(), 5);
        QMap<QString, QByteArray> before;
        qint64 room = 8192;
        for (const QString& n : filesIn(w.data)) {
            before[n] = w.file(n);
            room += (before[n].size() + 4095) / 4096 * 4096;
        }
        // Room for the five new files, not for the report as well.
        {
            QFile filler(w.data + "/.filler");
            filler.open(QIODevice::WriteOnly);
            const QByteArray block(4096, 'x');
            while (QStorageInfo(w.data).bytesAvailable() > room && filler.write(block) == block.size()) filler.flush();
        }
        QVERIFY(QStorageInfo(w.data).bytesAvailable() < room + 16384);
        a.steps = {Answers::yes};
        w.save();
        QTRY_VERIFY_WITH_TIMEOUT(w.messages.Text().contains("Probe_0001.pdf"), 2000);
        QFile::remove(w.data + "/.filler");
        QMap<QString, QByteArray> after;
        for (const QString& n : QDir(w.data).entryList(QDir::Files | QDir::Hidden)) after[n] = w.file(n);
        QCOMPARE(after.keys(), before.keys());
        QVERIFY(after == before);
        QVERIFY(w.ini().contains("LetzteVersuchsNr=1\r\n"));
        w.expectScreenRestored();
    }

    // Ranges changed after the series: the files keep the series' units, the picture
    // puts each point where it lies on the axes in force. "Kennlinie" printed with a
    // reference (which judges points outside) gives the page printed without one.
    void picturesAndPrintsMatchTheirFiles()
    {
        Window w("LetzterVersuchsPfad=\r\n");
        Options().Titeleingeben = false;
        w.main->TopBar()->Testheader->setText("Bild");
        const std::string oldU = Measurement().SpannungsEinheit.get(), oldI = Measurement().StromEinheit.get();
        const double oldRange = Measurement().StromBereichWert;
        const auto units = qScopeGuard([&] {
            Measurement().SpannungsEinheit.set(oldU);
            Measurement().StromEinheit.set(oldI);
            Measurement().StromBereichWert = oldRange;
        });
        Measurement().StromBereichWert = 1;
        Measurement().SpannungsEinheit.set("V");
        Measurement().StromEinheit.set("mA");
        TPanelView view = w.main->Control().View();
        view.xMin = 0, view.xMax = 2000, view.xIncrement = 500, view.xTitle = "U [V]";
        view.yMin = 0, view.yMax = 0.5, view.yIncrement = 0.1, view.yTitle = "I [mA]";
        w.main->ShowPanel(view);
        w.save();
        QVERIFY(w.file("Bild_0001.csv").startsWith("U (kV);I (\xB5" "A)\r\n0,50000000;100,00000000\r\n"));
        // 500, 1000 and 1500 V on an axis to 2000 V: the blue points spread over half its
        // width (as numbers of kilovolt they would all sit at the origin).
        QImage picture;
        QVERIFY(picture.loadFromData(w.file("Bild_0001.jpg"), "JPG"));
        int left = picture.width(), right = -1;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                if (pixelsOf(picture.copy(x, y, 1, 1), 0, 0, 1)) left = std::min(left, x), right = std::max(right, x);
        QVERIFY2(right - left > picture.width() / 5, qPrintable(QString("%1 .. %2").arg(left).arg(right)));

        if (QStandardPaths::findExecutable("pdftoppm").isEmpty()) QSKIP("pdftoppm (poppler-utils) is not installed");
        // A record on screen brings the stored points onto the chart.
        TSample& record = Acquisition().Ring.Slots[0];
        record.Samplesize = 1;
        w.main->DrawRecord(record);
        QTemporaryDir dir;
        qputenv("ORVEX_PRINT_PDF", QFile::encodeName(dir.filePath("page.pdf")));
        const auto env = qScopeGuard([] { qunsetenv("ORVEX_PRINT_PDF"); });
        auto printed = [&] {
            QFile::remove(dir.filePath("page.pdf"));
            w.main->PrintChoice = 2;
            w.main->PrintBtnClick();
            QProcess::execute("pdftoppm", {"-png", "-r", "40", "-singlefile", dir.filePath("page.pdf"), dir.filePath("page")});
            return QImage(dir.filePath("page.png"));
        };
        const QImage alone = printed();
        QVERIFY(!alone.isNull());
        QVERIFY(pixelsOf(alone, 0, 0, 1) > 0);
        // 100 V at 10 µA, 200 V at 1 mA: every point lies far outside.
        QFile ref(dir.filePath("ref.crv"));
        QVERIFY(ref.open(QIODevice::WriteOnly));
        ref.write(CrvBytes(TSeriesSnapshot{{100, 200}, {1e-5, 1e-3}, "V", "A"}, "Ref", QDate::currentDate(), u','));
        ref.close();
        QVERIFY(w.main->LoadReference(ref.fileName(), false));
        const TChartSeries& judged = w.main->Chart()->Series(TXyChart::Kennlinie);
        QVERIFY(judged.colors && judged.colors[2] == 0xFF0000u);
        QCOMPARE(printed(), alone);
        w.main->RemoveReference();
    }

    // With a reference loaded the set has its side file; "Nein" to the one question
    // leaves every file of it byte for byte, and the number, as they were. The name is
    // shown as typed, not read as mark-up.
    void declinedOverwriteKeepsTheWholeSet()
    {
        Window w("LetzterVersuchsPfad=\r\n");
        Answers a;
        Options().Titeleingeben = false;
        const QString name = "A&B<i>x";
        w.main->TopBar()->Testheader->setText(name);
        QTemporaryDir dir;
        QFile ref(dir.filePath("ref.crv"));
        QVERIFY(ref.open(QIODevice::WriteOnly));
        ref.write(CrvBytes(TSeriesSnapshot{{100, 200}, {1e-5, 1e-3}, "V", "A"}, "Ref", QDate::currentDate(), u','));
        ref.close();
        QVERIFY(w.main->LoadReference(ref.fileName(), false));
        const auto noReference = qScopeGuard([&] { w.main->RemoveReference(); });
        w.save();
        const QStringList set{name + "_0001.crv", name + "_0001.csv", name + "_0001.jpg", name + "_0001.pdf",
                              name + "_0001.xls", name + "_0001_ref.txt", name + "_0001xy.jpg"};
        QCOMPARE(filesIn(w.data), set);
        QMap<QString, QByteArray> before;
        for (const QString& f : set) before[f] = w.file(f);
        const QString ini = w.ini();

        // Another point, the same number again.
        TKennpunkte& k = Acquisition().Kennpunkte;
        Acquisition().KennpunktIndex = k.Add(Acquisition().KennpunktIndex, 2.5, 400.0, 0, "kV", "\xC2\xB5" "A");
        w.main->TopBar()->LfdNr->setValue(1);
        a.steps = {Answers::enter};
        w.save();
        QCOMPARE(a.prompts.size(), 1);
        QVERIFY(a.prompts[0].contains("A&amp;B&lt;i&gt;x_0001_ref.txt"));
        QCOMPARE(filesIn(w.data), set);
        for (const QString& f : set) QVERIFY2(w.file(f) == before[f], qPrintable(f));
        QCOMPARE(w.main->TopBar()->LfdNr->value(), 1);
        QCOMPARE(w.ini(), ini);
        w.expectScreenRestored();
    }

    void refusedNamesAndFolders()
    {
        Window w("LetzterVersuchsPfad=\r\n");
        Answers a;
        // A name that would leave the data folder is refused; nothing is written anywhere.
        a.steps = {Answers::type("../weg")};
        w.save();
        QTRY_VERIFY_WITH_TIMEOUT(w.messages.Text().contains(QString::fromUtf8("Ungültiger Dateiname")), 1000);
        QVERIFY(filesIn(w.data).isEmpty());
        QVERIFY(filesIn(w.station.dir.path()).filter("weg").isEmpty());
        QVERIFY(w.ini().contains("LetzteVersuchsNr=1\r\n"));
        QVERIFY(!w.ini().contains("weg"));

        // A folder that is not there is reported and changes nothing; a chosen one is
        // stored cleaned up.
        QVERIFY(!w.main->TestpfadAfterDialog("/nicht/da"));
        QCOMPARE(w.messages.Text(), QString("Pfad /nicht/da konnte nicht erstellt werden"));
        QCOMPARE(Startup().Datapath, w.data);
        QDir().mkpath(w.station.dir.path() + "/M");
        QVERIFY(w.main->TestpfadAfterDialog(w.station.dir.path() + "/M//"));
        QCOMPARE(Startup().Datapath, w.station.dir.path() + "/M");
        QVERIFY(w.ini().contains("Datapath=" + w.station.dir.path() + "/M\r\n"));
    }

    // A test name with characters of mark-up: the overwrite question shows it as written.
    void namesShownAsWritten()
    {
        Window w("LetzterVersuchsPfad=\r\nLetzteVersuchsNr=1\r\nTiteleingeben=nein\r\n");
        Answers a;
        a.steps = {Answers::type("A&B<i>x")};
        w.save();
        QVERIFY(QFile::exists(w.data + "/A&B<i>x_0001.csv"));
        w.main->TopBar()->LfdNr->setValue(1);
        for (int k = 0; k < 5; ++k) a.steps.push_back(Answers::escape);
        a.prompts.clear();
        w.save();
        QVERIFY(!a.prompts.isEmpty());
        QTextDocument shown;
        shown.setHtml(a.prompts[0]);
        QVERIFY2(shown.toPlainText().contains("A&B<i>x_0001.xls"), qPrintable(shown.toPlainText()));
    }

    // "Ende" and the close button ask while points are not saved (Enter: no); a save
    // of every point lets the program end at once, a new point asks again.
    void leavingWithAnUnsavedSeries()
    {
        Window w("LetzterVersuchsPfad=\r\nTiteleingeben=nein\r\n");
        Answers a;
        a.steps = {Answers::enter, Answers::escape};
        w.main->TopBar()->Endebtn->click();
        QVERIFY(!w.main->close());
        QCOMPARE(a.prompts, QStringList(2, "Kennlinie nicht gespeichert. Trotzdem beenden?"));
        QVERIFY(!ProgramEndRequested);

        a.steps = {Answers::type("Probe")};
        w.save();
        TKennpunkte& k = Acquisition().Kennpunkte;
        Acquisition().KennpunktIndex = k.Add(Acquisition().KennpunktIndex, 2.0, 400.0, 0, "kV", "\xC2\xB5" "A");
        a.prompts.clear();
        a.steps = {Answers::enter};
        w.main->TopBar()->Endebtn->click();
        QCOMPARE(a.prompts.size(), 1);
        QVERIFY(!ProgramEndRequested);

        w.save();  // the name stands: no question
        a.prompts.clear();
        w.main->TopBar()->Endebtn->click();
        QVERIFY(a.prompts.isEmpty());
        QVERIFY(ProgramEndRequested);
        ProgramEndRequested = false;
    }

    // The state field: what the station waits for, then a save, and a standing state
    // before both.
    void stateFieldInItsOrder()
    {
        Window w("LetzterVersuchsPfad=\r\nTiteleingeben=nein\r\nMessElement=0\r\n");
        TFoOrvex& main = *w.main;
        QTRY_COMPARE(main.StateField(), QString::fromUtf8("Messelement wählen"));
        main.Control().StepMessElement(1);
        QTRY_COMPARE(main.StateField(), QString("S startet die Messung"));
        Answers a;
        a.steps = {Answers::type("Probe")};
        w.save();
        QCOMPARE(main.StateField(), QString("Gespeichert: Probe_0001"));
        main.SetTripState(TShownText(QString::fromUtf8("Grenzwert überschritten")));
        QCOMPARE(main.StateField(), QString::fromUtf8("Grenzwert überschritten"));
        main.SetTripState({});
        QCOMPARE(main.StateField(), QString("Gespeichert: Probe_0001"));
    }

    void storedNumberBroughtIntoRange()
    {
        for (auto [stored, shown] : {std::pair{0, 1}, std::pair{12000, 9999}, std::pair{17, 17}}) {
            Window w("LetzteVersuchsNr=" + QByteArray::number(stored) + "\r\n");
            QCOMPARE(w.main->TopBar()->LfdNr->value(), shown);
        }
    }
};

QTEST_MAIN(SaveGuiTest)
#include "save_gui_test.moc"
