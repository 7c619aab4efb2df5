// The real main window with its companion windows, the instrument's line a
// pseudo-terminal: the keys work right after the start, a storage field gives them
// back on Esc, and a pulled line is shown, retried, and gets its "X" first.
#include "AdcWindow.h"
#include "InputDialog.h"
#include "MeasurementState.h"
#include "InstrumentWindow.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "PanelWindow.h"
#include "PortList.h"
#include "PtyPeer.h"
#include "SettingsModel.h"
#include "TempStation.h"
#include "TopBar.h"
#include "XytWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QTest>

#include <memory>

using namespace orvex;

namespace {

// The main window with its companion windows over a station folder whose instrument
// line is a pseudo-terminal; `programm` goes into the section PROGRAMM.
struct Rig {
    TempStation station;
    PtyPeer peer{station.dir.path() + "/instrument"};
    std::unique_ptr<TFoOrvex> main;
    std::unique_ptr<TFoMessgeraet> instrument;
    std::unique_ptr<TFoBedienpanel> panel;
    std::unique_ptr<TFoMsg> messages;
    std::unique_ptr<TFoXYT> xyt;
    std::unique_ptr<TFoADC> adc;

    explicit Rig(const QByteArray& programm)
    {
        TempStation::write(station.ini, ("[MESSGERAET]\r\nPort=" + peer.link + "\r\n[BEDIENPANEL]\r\nPort=" +
                                         station.dir.path() + "/nopanel\r\n[PROGRAMM]\r\n").toUtf8() + programm);
        Options() = LoadMeasurementSettings();
        main = std::make_unique<TFoOrvex>();
        instrument = std::make_unique<TFoMessgeraet>();
        panel = std::make_unique<TFoBedienpanel>();
        messages = std::make_unique<TFoMsg>();
        SetFoMsg(messages.get());
        xyt = std::make_unique<TFoXYT>();
        adc = std::make_unique<TFoADC>();
        main->BindWindows(instrument.get(), panel.get(), adc.get(), xyt.get());
    }
    ~Rig() { SetFoMsg(nullptr); }
    void show()
    {
        main->resize(1024, 740);
        main->show();
        main->activateWindow();
    }
};

}  // namespace

class MainWindowGuiTest : public QObject {
    Q_OBJECT

    // Waits until the peer has received `what`; returns everything received.
    static std::string receive(PtyPeer& peer, const std::string& what, int ms = 3000)
    {
        std::string got;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            got += peer.read();
            if (got.find(what) != std::string::npos) break;
            QTest::qWait(20);
        }
        return got;
    }
    // The key as the windowing system delivers it: to the widget that has the focus.
    static void press(Qt::Key key)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : QApplication::activeWindow();
        QVERIFY(target);
        QTest::keyClick(target, key);
    }

private slots:
    void keysFromTheStartAndALostLine()
    {
        Rig r("MessElement=1\r\nDAktiv=1\r\nFehlerAnzeigezeitMs=300\r\n");
        TFoOrvex& main = *r.main;
        TFoMessgeraet& instrument = *r.instrument;
        TFoMsg& messages = *r.messages;
        PtyPeer& peer = r.peer;
        messages.SetDisplayTime(300);
        // Fits a 1024 x 768 screen, with 20 characters to see in each storage field.
        QVERIFY(main.minimumSizeHint().width() <= 1024 && main.minimumSizeHint().height() <= 740);
        r.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        const QString path = main.TopBar()->Testpfad->text();
        for (QLineEdit* field : {main.TopBar()->Testpfad, main.TopBar()->Testheader})
            QVERIFY(field->width() >= field->fontMetrics().horizontalAdvance(QString(20, u'0')));

        // One second after the start the line opens and "A" goes out; the very first
        // key press, with no click before it, starts the measurement.
        QVERIFY(receive(peer, "A;").find("A;") != std::string::npos);
        press(Qt::Key_S);
        QCOMPARE(QString::fromStdString(receive(peer, "O;")), QString("S10;O;"));
        QCOMPARE(main.TopBar()->Testpfad->text(), path);

        // Typing in a storage field is typing; Esc gives the keys back.
        QTest::mouseClick(main.TopBar()->Testheader, Qt::LeftButton);
        press(Qt::Key_S);
        QCOMPARE(QString::fromStdString(peer.read()), QString());
        press(Qt::Key_Escape);
        press(Qt::Key_S);
        QCOMPARE(QString::fromStdString(receive(peer, "O;")), QString("S10;O;"));

        // After a message has gone by, the main window has the keys again.
        ShowError("kurz", 0, false);
        QTRY_VERIFY_WITH_TIMEOUT(!messages.isVisible(), 2000);
        press(Qt::Key_S);
        QCOMPARE(QString::fromStdString(receive(peer, "O;")), QString("S10;O;"));

        // An index beyond its list: the nearest entry shows, and the operator is told.
        peer.write("VR9\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(messages.Text(), QString::fromUtf8("Ungültiger Bereich vom Messgerät: VR9"), 2000);

        // The instrument reports its output on; then its line is pulled.
        peer.write("Z1\r\n");
        QTest::qWait(200);
        QCOMPARE(main.StateText(), QString());
        peer.unplug();
        QTRY_VERIFY_WITH_TIMEOUT(main.StateText().contains(QString::fromUtf8("Messgerät nicht verbunden")), 2000);
        press(Qt::Key_S);  // the high voltage may be on: "X" waits for the line
        QVERIFY(instrument.OffPending());
        QTest::qWait(1500);  // retried every second, no line yet
        peer.plug();
        const std::string back = receive(peer, "A;", 2500);
        QCOMPARE(QString::fromStdString(back), QString("X;A;"));  // the "X" first, nothing replayed
        // The output was on when the line went: the message stays, the state names the
        // cause, also after the instrument's "Z0" to that "X".
        const QString lost = QString::fromUtf8("Hochspannung abgeschaltet: Verbindung zum Messgerät war unterbrochen");
        peer.write("Z0\r\n");
        QTest::qWait(600);
        QCOMPARE(main.StateText(), lost);
        QVERIFY(messages.isVisible());
        QCOMPARE(messages.Text(), lost);

        // Started, and the line pulled before the instrument answered: it may be on.
        press(Qt::Key_S);
        QCOMPARE(QString::fromStdString(receive(peer, "O;")), QString("S10;O;"));
        peer.unplug();
        QTest::qWait(1500);
        // Plugged in, and a knob turned before the retry found the line: the "X" still first.
        peer.plug();
        instrument.SendCommand("IR1");
        QCOMPARE(QString::fromStdString(receive(peer, "IR1;", 2500)), QString("X;IR1;"));
    }

    // With the output on, S switches it off whatever has the focus: a storage field
    // (which takes no typing then), the x-y-t, scope info and message windows. The
    // instrument's command field and the questions keep S as text and show that the
    // output is on; Esc there gives the keys back to the main window.
    void stopKeyWhereverTheCursorIs()
    {
        Rig r("MessElement=1\r\n");
        TFoOrvex& main = *r.main;
        TFoMessgeraet& instrument = *r.instrument;
        TFoMsg& messages = *r.messages;
        PtyPeer& peer = r.peer;
        r.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(receive(peer, "A;").find("A;") != std::string::npos);
        peer.write("Z1\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(Measurement().MessungAktiv, 2000);

        TTopBar* top = main.TopBar();
        const QString path = top->Testpfad->text(), name = top->Testheader->text();
        const int index = top->LfdNr->value();
        ShowError("Meldung", 0, true);
        for (QWidget* w : {static_cast<QWidget*>(top->Testpfad), static_cast<QWidget*>(top->Testheader),
                           static_cast<QWidget*>(top->LfdNr), static_cast<QWidget*>(r.xyt.get()),
                           static_cast<QWidget*>(r.adc.get()), static_cast<QWidget*>(&messages)}) {
            w->window()->show();
            w->setFocus();
            QTest::keyClick(w, Qt::Key_S);
            QCOMPARE(QString::fromStdString(receive(peer, "X;")), QString("X;"));
            QTest::keyClick(w, Qt::Key_1);  // the storage fields take no typing now
        }
        QCOMPARE(top->Testpfad->text(), path);
        QCOMPARE(top->Testheader->text(), name);
        QCOMPARE(top->LfdNr->value(), index);

        // Where S is text: it stays text, and the window says that the output is on.
        instrument.show();
        auto* command = qobject_cast<QLineEdit*>(instrument.CommandField());
        QTest::keyClick(command, Qt::Key_S);
        QCOMPARE(command->text(), QString("s"));
        QVERIFY(instrument.findChild<QLabel*>("HochspannungEin")->isVisible());
        instrument.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &instrument);
        QTest::keyClick(command, Qt::Key_Escape);
        QTRY_COMPARE(QApplication::activeWindow(), &main);
        bool shown = false;
        QTimer::singleShot(300, [&shown] {
            auto* d = qobject_cast<TFoEingabe*>(QApplication::activeModalWidget());
            if (!d) return;
            shown = d->findChild<QLabel*>("HochspannungEin")->isVisible();
            QLineEdit* e = d->findChild<QLineEdit*>("StrEdit");
            QTest::keyClick(e, Qt::Key_S);
            QTest::keyClick(e, Qt::Key_Escape);
        });
        QString title = "T";
        QVERIFY(!EingabeText("Titel", title));
        QVERIFY(shown);
        QTRY_COMPARE(QApplication::activeWindow(), &main);
        QCOMPARE(QString::fromStdString(peer.read()), QString());

        // Off again: the fields take typing, S in them is text.
        peer.write("Z0\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(!Measurement().MessungAktiv, 2000);
        top->Testheader->setFocus();
        QTest::keyClick(top->Testheader, Qt::Key_End);
        QTest::keyClick(top->Testheader, Qt::Key_S);
        QCOMPARE(top->Testheader->text(), name + "s");
        QCOMPARE(QString::fromStdString(peer.read()), QString());
    }

    // A Windows INI's COM name on Linux, against a stand-in for the system's port list
    // whose on-board port is a pseudo-terminal: "COM3" does not exist and is named with
    // the ports there are, once in the window's log however often it is retried;
    // "COM1" is the first on-board port and opens.
    void windowsPortNames()
    {
        struct Case {
            QString port;
            bool opens;
        } const cases[] = {{"COM3", false}, {"COM1", true}};
        for (const Case& c : cases) {
            TempStation station;
            PtyPeer peer(station.dir.path() + "/ttyS0");
            SetPortLister([&peer] { return QList<TPortInfo>{{"ttyS0", peer.link, "16550A", "S0"}}; });
            TempStation::write(station.ini, ("[MESSGERAET]\r\nPort=" + c.port + "\r\n[BEDIENPANEL]\r\nPort=" +
                                             station.dir.path() + "/nopanel\r\n").toUtf8());
            Options() = LoadMeasurementSettings();
            TFoOrvex main;
            TFoMessgeraet instrument;
            TFoBedienpanel panel;
            TFoXYT xyt;
            TFoADC adc;
            main.BindWindows(&instrument, &panel, &adc, &xyt);
            TFoMsg messages;
            SetFoMsg(&messages);
            if (c.opens) {
                QTRY_VERIFY_WITH_TIMEOUT(instrument.IsOpen(), 3000);
                QCOMPARE(main.StateText(), QString());
            } else {
                QTRY_VERIFY_WITH_TIMEOUT(main.StateText().contains(QString::fromUtf8("Messgerät nicht verbunden")), 3000);
                QVERIFY2(main.StateText().contains("COM3") && main.StateText().contains(peer.link + " (16550A, S0)"),
                         qPrintable(main.StateText()));
                QTest::qWait(2500);  // retried every second
                QCOMPARE(instrument.LogLines().filter("COM3").size(), 1);
                QVERIFY(!instrument.IsOpen());
            }
            SetFoMsg(nullptr);
            SetPortLister({});
        }
    }
};

QTEST_MAIN(MainWindowGuiTest)
#include "mainwindow_gui_test.moc"
