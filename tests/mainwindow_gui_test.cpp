// The real main window with its companion windows, the instrument's line a
// pseudo-terminal: the keys work right after the start, a storage field gives them
// back on Esc, and a pulled line is shown, retried, and gets its "X" first.
#include "AdcWindow.h"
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
#include <QLineEdit>
#include <QTest>

using namespace orvex;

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
        TempStation station;
        PtyPeer peer(station.dir.path() + "/instrument");
        TempStation::write(station.ini, ("[MESSGERAET]\r\nPort=" + peer.link + "\r\n[BEDIENPANEL]\r\nPort=" +
                                         station.dir.path() + "/nopanel\r\n[PROGRAMM]\r\nMessElement=1\r\nDAktiv=1\r\n"
                                         "FehlerAnzeigezeitMs=300\r\n").toUtf8());
        Options() = LoadMeasurementSettings();
        TFoOrvex main;
        TFoMessgeraet instrument;
        TFoBedienpanel panel;
        TFoMsg messages;
        SetFoMsg(&messages);
        messages.SetDisplayTime(300);
        TFoXYT xyt;
        TFoADC adc;
        main.BindWindows(&instrument, &panel, &adc, &xyt);
        // Fits a 1024 x 768 screen, with 20 characters to see in each storage field.
        QVERIFY(main.minimumSizeHint().width() <= 1024 && main.minimumSizeHint().height() <= 740);
        main.resize(1024, 740);
        main.show();
        main.activateWindow();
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
        QTRY_COMPARE_WITH_TIMEOUT(main.StateText(), QString(), 1000);
        SetFoMsg(nullptr);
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
