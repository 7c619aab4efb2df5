// The parameter editor's window driven as a service user would, each case judged by the
// lines it writes: a new variable and section, delete with its question, edit as text,
// a catalog created for COM/Port, linked values, Esc and End; and F1's editor of the
// program's INI applied to the file as it stands when OK is pressed.
#include "MainWindowFixture.h"
#include "ParamEditor.h"
#include "ParamsWindow.h"
#include "PortList.h"

#include <QComboBox>
#include <QTreeWidget>

using namespace orvex;
using namespace orvex::params;
using namespace orvex::testing;

namespace {

const QStringList kLines = {"[COM]", "Port=2", "Baud=9600", "[Anzeige]", "Farbe=rot"};

// Runs `step` on the next editor window that opens as a modal dialog.
void onNextParams(std::function<void(TFoParams*)> step)
{
    auto* timer = new QTimer;
    timer->setInterval(30);
    QObject::connect(timer, &QTimer::timeout, [timer, step, seen = QPointer<QWidget>(QApplication::activeModalWidget())] {
        auto* w = qobject_cast<TFoParams*>(QApplication::activeModalWidget());
        if (!w || w == seen) return;
        timer->stop();
        timer->deleteLater();
        step(w);
    });
    timer->start();
}

}  // namespace

class ParamsGuiTest : public QObject {
    Q_OBJECT

    TempStation station;
    QString catalogFile = station.dir.path() + "/defaults.ini";
    TFoMsg messages;

private slots:
    void initTestCase()
    {
        SetFoMsg(&messages);
        messages.SetDisplayTime(300);
    }
    void init()
    {
        TempStation::write(catalogFile, "");
        OpenCatalog(catalogFile);
    }
    void cleanupTestCase() { SetFoMsg(nullptr); }

    void newVariableAndSection()
    {
        TFoParams w("Test", kLines, Catalog());
        w.show();
        Answers a;
        // The variable lands in the section selected before its question.
        w.Select(w.Find("COM", "Baud"));
        a.steps = {Answers::type("  Parity  ")};
        w.neueslabel1Click();
        QVERIFY(w.Lines().contains("Parity="));
        QCOMPARE(w.Lines().indexOf("Parity="), w.Lines().indexOf("Port=2") - 1);  // sorted into [COM]
        // Refused names change nothing.
        for (const char* bad : {"a=b", "[x]", ";Kommentar", "   "}) {
            w.Select(w.Find("Anzeige"));
            a.steps = {Answers::type(bad)};
            const QStringList before = w.Lines();
            w.neueslabel1Click();
            QCOMPARE(w.Lines(), before);
            QTRY_VERIFY_WITH_TIMEOUT(messages.isVisible(), 1000);
            messages.hide();
        }
        a.steps = {Answers::type("Neu")};
        w.NeuerAbschnitt1Click();
        QCOMPARE(w.Lines().last(), QString("[Neu]"));  // sorted last, as "N" follows "C"
        QVERIFY(w.Lines().indexOf("[Neu]") > w.Lines().indexOf("[COM]"));
    }

    void deleteAndEditAsText()
    {
        TempStation::write(catalogFile, "[KAT_COM.Port]\r\nStrings=COM 1,COM 2\r\nValues=1,2\r\n");
        OpenCatalog(catalogFile);
        TFoParams w("Test", kLines, Catalog());
        w.show();
        Answers a;
        QCOMPARE(NodeShown(TFoParams::TextOf(w.Find("COM", "Port"))), QString("COM 2"));
        // "Bearbeiten als Text" shows and keeps the stored value.
        w.Select(w.Find("COM", "Port"));
        w.BearbeitenalsText1Click();
        QCOMPARE(NodeShown(TFoParams::TextOf(w.Find("COM", "Port"))), QString("2"));
        QVERIFY(w.Lines().contains("Port=2"));
        // Delete asks first; "Nein" keeps the entry, "Ja" removes it.
        w.Select(w.Find("COM", "Baud"));
        a.steps = {Answers::escape};
        w.DelvarClick();
        QVERIFY(w.Lines().contains("Baud=9600"));
        a.steps = {Answers::enter};
        w.DelvarClick();
        QVERIFY(!w.Lines().contains("Baud=9600"));
        QCOMPARE(a.prompts.last(), QString::fromUtf8("Eintrag wirklich löschen?"));
        // A whole section with its entries.
        w.Select(w.Find("Anzeige"));
        a.steps = {Answers::enter};
        w.DelvarClick();
        QCOMPARE(w.Lines(), QStringList({"[COM]", "Port=2"}));
    }

    void catalogCreatedForAnEntry()
    {
        TFoParams w("Test", kLines, Catalog());
        w.show();
        w.Select(w.Find("COM", "Port"));
        onNextParams([](TFoParams* catalog) {
            QCOMPARE(catalog->Lines(), QStringList({"[KAT_COM.Port]", "Strings=", "Values="}));
            catalog->ParamEditDone(catalog->Find("KAT_COM.Port", "Strings"), "COM 1,COM 2");
            catalog->ParamEditDone(catalog->Find("KAT_COM.Port", "Values"), "1,2");
            catalog->accept();
        });
        w.KatalogErstellenBearbeiten1Click();
        // The entry is a pick list now, showing the text of its value, still selected.
        const QString port = TFoParams::TextOf(w.Find("COM", "Port"));
        QCOMPARE(NodeClass(port), QString("List"));
        QCOMPARE(NodeShown(port), QString("COM 2"));
        QCOMPARE(TFoParams::TextOf(w.Tree()->currentItem()), port);
        QVERIFY(TempStation::read(catalogFile).contains("[KAT_COM.Port]\r\nStrings=COM 1,COM 2\r\nValues=1,2\r\n"));
        w.ParamEditDone(w.Find("COM", "Port"), "COM 1");
        QVERIFY(w.Lines().contains("Port=1"));
    }

    // The serial lines' ports are picked from the system's list (here a stand-in), the
    // port the file names kept among them; other sections' Port stays as it was.
    void portPickListFromTheSystemsPorts()
    {
        SetPortLister([] { return QList<TPortInfo>{{"ttyS0", "/dev/ttyS0", "16550A", ""}, {"ttyUSB0", "/dev/ttyUSB0", "FT232R", "A1"}}; });
        TFoParams w("Test", {"[MESSGERAET]", "Port=COM3", "[BEDIENPANEL]", "Port=/dev/ttyUSB0", "[COM]", "Port=2"}, Catalog());
        const QString instrument = TFoParams::TextOf(w.Find("MESSGERAET", "Port"));
        QCOMPARE(NodeClass(instrument), QString("List"));
        QCOMPARE(NodeProps(instrument), QStringList({"COM3", "/dev/ttyS0", "/dev/ttyUSB0"}));
        QCOMPARE(NodeProps(TFoParams::TextOf(w.Find("BEDIENPANEL", "Port"))), QStringList({"/dev/ttyS0", "/dev/ttyUSB0"}));
        QVERIFY(NodeClass(TFoParams::TextOf(w.Find("COM", "Port"))) != QString("List"));
        // The pick list also takes a name typed in.
        w.show();
        w.Tree()->editItem(w.Find("MESSGERAET", "Port"));
        auto* box = w.Tree()->findChild<QComboBox*>();
        QVERIFY(box && box->isEditable() && box->count() == 3);
        w.Tree()->closePersistentEditor(w.Find("MESSGERAET", "Port"));
        w.ParamEditDone(w.Find("MESSGERAET", "Port"), "/dev/ttyS0");
        QVERIFY(w.Lines().contains("Port=/dev/ttyS0"));
        SetPortLister({});
    }

    void linkedValuesKeepTheirCatalog()
    {
        // With both catalogs, the entry shows its own and the key's catalog links.
        TempStation::write(catalogFile, "[KAT_COM.Port]\r\nStrings=COM 1,COM 2\r\nValues=1,2\r\nBaud=1111,2222\r\n"
                                        "[KAT_Port]\r\nStrings=COM 1,COM 2\r\nBaud=4800,19200\r\n");
        OpenCatalog(catalogFile);
        {
            TFoParams w("Test", {"[COM]", "Port=1", "Baud=9600"}, Catalog());
            w.ParamEditDone(w.Find("COM", "Port"), "COM 2");
            QCOMPARE(w.Lines(), QStringList({"[COM]", "Baud=19200", "Port=2"}));
        }
        TempStation::write(catalogFile, "[KAT_COM.Port]\r\nStrings=COM 1,COM 2\r\nValues=1,2\r\nBaud=4800,19200\r\n"
                                        "Modus=L,S\r\n[KAT_COM.Modus]\r\nStrings=Langsam,Schnell\r\nValues=L,S\r\n");
        OpenCatalog(catalogFile);
        TFoParams w("Test", {"[COM]", "Port=2", "Baud=9600", "Modus=L"}, Catalog());
        w.ParamEditDone(w.Find("COM", "Port"), "COM 2");
        QCOMPARE(NodeShown(TFoParams::TextOf(w.Find("COM", "Modus"))), QString("Schnell"));
        QCOMPARE(w.Lines(), QStringList({"[COM]", "Baud=19200", "Modus=S", "Port=2"}));
    }

    void escAndEnd()
    {
        for (auto [key, result] : {std::pair{Qt::Key_Escape, QDialog::Rejected}, std::pair{Qt::Key_End, QDialog::Accepted}}) {
            TFoParams w("Test", kLines, Catalog());
            w.show();
            w.Select(w.Find("COM", "Baud"));
            QTimer::singleShot(100, [&w, key = key] { QTest::keyClick(w.Tree(), key); });
            QCOMPARE(w.exec(), int(result));
        }
        // With an editor open, Esc ends the edit only.
        TFoParams w("Test", kLines, Catalog());
        w.show();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        w.Select(w.Find("COM", "Baud"));
        w.Tree()->editItem(w.Find("COM", "Baud"));
        QTRY_VERIFY(w.Editing());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(w.isVisible());
    }

    // A new station: the catalog file is shipped into the empty Defaultspath, so F1
    // offers pick lists at once; a catalog file of the station's own stays as it is.
    void pickListsOnANewStation()
    {
        const QString defaults = station.dir.path() + "/NeuDefaults";
        QDir().mkpath(defaults);
        OpenCatalog(defaults + "/defaults.ini");
        Window main("Language=1031\r\n[MESSGERAET]\r\nBaudRate=9600\r\nParity=None\r\n");
        TEntryKind kind = TEntryKind::Text;
        QString shown;
        onNextParams([&](TFoParams* w) {
            kind = NodeKind(TFoParams::TextOf(w->Find("MESSGERAET", "BaudRate")));
            shown = NodeShown(TFoParams::TextOf(w->Find("PROGRAMM", "Language")));
            QTest::keyClick(w->Tree(), Qt::Key_Escape);
        });
        QTest::keyClick(main.main.get(), Qt::Key_F1);
        QCOMPARE(int(kind), int(TEntryKind::List));
        QCOMPARE(shown, QString("Deutsch"));
        TempStation::write(defaults + "/defaults.ini", "[KAT_Eigen]\r\nStrings=a\r\n");
        OpenCatalog(defaults + "/defaults.ini");
        QCOMPARE(TempStation::read(defaults + "/defaults.ini"), QByteArray("[KAT_Eigen]\r\nStrings=a\r\n"));
    }

    void programIniThroughF1()
    {
        Window main("Titeleingeben=Ja\r\nLetzteVersuchsNr=3\r\nFTastenbelegung=4\r\n");
        onNextParams([](TFoParams* w) {
            w->Toggle(w->Find("PROGRAMM", "Titeleingeben"));
            w->ParamEditDone(w->Find("PROGRAMM", "FTastenbelegung"), "3");
            // A save writes the running number while the editor is open.
            IniWriteInteger("Programm", "LetzteVersuchsNr", 7);
            QTest::keyClick(w->Tree(), Qt::Key_End);
        });
        QTest::keyClick(main.main.get(), Qt::Key_F1);
        const QString ini = main.ini();
        QVERIFY(ini.contains("Titeleingeben=Nein\r\n"));
        QVERIFY(ini.contains("FTastenbelegung=3\r\n"));
        QVERIFY(ini.contains("LetzteVersuchsNr=7\r\n"));
        QCOMPARE(IniReadBool("Programm", "Titeleingeben", true), false);  // read anew at the next read
    }
};

QTEST_MAIN(ParamsGuiTest)
#include "params_gui_test.moc"
