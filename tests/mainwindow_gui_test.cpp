// The real main window with its companion windows, the instrument's line a
// pseudo-terminal: the keys work right after the start, a storage field gives them
// back on Esc, and a pulled line is shown, retried, and gets its "X" first.
#include "AdcWindow.h"
#include "ChartEditor.h"
#include "InputDialog.h"
#include "MeasurementState.h"
#include "InstrumentWindow.h"
#include "LanguageWindow.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "PanelWindow.h"
#include "ParamsWindow.h"
#include "PortList.h"
#include "PtyPeer.h"
#include "SettingsModel.h"
#include "SetupDialog.h"
#include "TempStation.h"
#include "TopBar.h"
#include "XytWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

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

    // The windows the program can show while the output is on, beyond the main window
    // and its companions: S switches off where the focus is on a list, a button, a box
    // or a field for numbers; where it is in a text field, S is text, the window shows
    // the red sign, and Esc (then S) or closing gives the keys back.
    void stopKeyInEveryOtherWindow()
    {
        Rig r("MessElement=1\r\n");
        TFoOrvex& main = *r.main;
        PtyPeer& peer = r.peer;
        TFoOrvexSetup setup;
        main.BindSetup(&setup);
        CreateLanguageWindow();
        r.show();
        QVERIFY(QTest::qWaitForWindowActive(&main));
        QVERIFY(receive(peer, "A;").find("A;") != std::string::npos);
        peer.write("Z1\r\n");  // on, and it stays on: the "X" is never answered here
        QTRY_VERIFY_WITH_TIMEOUT(Measurement().MessungAktiv, 2000);

        // `open` shows the window (a modal one returns when it is closed); `stop` gives
        // the widget where S switches off, `text` (if any) puts the focus into a field
        // where S is text and returns it.
        using Pick = std::function<QWidget*(QWidget* window)>;
        struct Case {
            const char* name;
            std::function<void()> open;
            std::function<QWidget*()> window;
            Pick stop, text;
        };
        auto modal = [] { return QApplication::activeModalWidget(); };
        auto child = [](const char* name) -> Pick {
            return [name](QWidget* w) { return w->findChild<QWidget*>(name); };
        };
        auto params = [](const char* section, const char* key) -> Pick {
            return [section, key](QWidget* w) -> QWidget* {
                auto* p = qobject_cast<params::TFoParams*>(w);
                QTreeWidgetItem* item = p->Find(section, key);
                p->Select(item);
                p->Tree()->editItem(item);
                return p->focusWidget();
            };
        };
        const Case cases[] = {
            {"parameter editor, its tree; a port's name", [&main] { QTest::keyClick(&main, Qt::Key_F1); }, modal,
             [](QWidget* w) { return static_cast<QWidget*>(qobject_cast<params::TFoParams*>(w)->Tree()); },
             params("MESSGERAET", "Port")},
            {"parameter editor, a number's field", [&main] { QTest::keyClick(&main, Qt::Key_F1); }, modal,
             params("PROGRAMM", "MessElement"), {}},
            {"setup, a box; a sample frequency", [&main] { main.Setup1Click(); }, [&setup] { return &setup; },
             child("CheckAllepunkte"), child("EditSamplefreqDC")},
            {"chart editor, a list; a title", [&main] { main.Grafikeinstellen1Click(); }, modal, child("Kind0"),
             child("Title0")},
            {"chart editor's help, its button",
             [&main] {
                 QTimer::singleShot(100, [] {
                     if (auto* e = qobject_cast<TChartEditor*>(QApplication::activeModalWidget()))
                         e->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Help)->click();
                 });
                 main.Grafikeinstellen1Click();
             },
             [] { return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); },
             [](QWidget* w) -> QWidget* { return qobject_cast<QMessageBox*>(w)->buttons().value(0); }, {}},
            {"language window, its table", [&main] { main.Sprache1Click(); }, modal, child("Localesview"), {}},
            {"reference file dialog, its list; the file name", [&main] { main.ReferenzLadenClick(); },
             [] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
             [](QWidget* w) -> QWidget* {  // the files as a list or in detail, whichever shows
                 auto* list = w->findChild<QWidget*>("listView");
                 return list->isVisible() ? list : w->findChild<QWidget*>("treeView");
             },
             child("fileNameEdit")},
        };
        for (const Case& c : cases) {
            QString stopped, textStopped, typed, escThenS;
            bool signShown = false, signAway = false, stillOpen = false, done = false;
            QPointer<QWidget> window;
            auto* watch = new QTimer;
            watch->setInterval(30);
            connect(watch, &QTimer::timeout, [&, watch] {
                window = c.window();
                if (!window || QApplication::activeWindow() != window || done) return;
                watch->stop();
                watch->deleteLater();
                done = true;
                QWidget* w = c.stop(window);
                w->setFocus();
                QTest::keyClick(w, Qt::Key_S);
                stopped = QString::fromStdString(receive(peer, "X;"));
                signAway = !window->findChild<QLabel*>("HochspannungEin") ||
                           !window->findChild<QLabel*>("HochspannungEin")->isVisible();
                if (c.text) {
                    QWidget* t = c.text(window);
                    t->setFocus();
                    QTest::keyClick(t, Qt::Key_S);
                    QTest::qWait(100);  // a command would be on the line by now
                    textStopped = QString::fromStdString(peer.read());
                    auto* line = qobject_cast<QLineEdit*>(t);
                    if (auto* box = qobject_cast<QComboBox*>(t)) line = box->lineEdit();
                    typed = line ? line->text() : QString();
                    auto* sign = window->findChild<QLabel*>("HochspannungEin");
                    signShown = sign && sign->isVisible() && sign->text() == QString::fromUtf8("Hochspannung ein");
                    QTest::keyClick(t, Qt::Key_Escape);
                    QTest::qWait(50);
                    // Where Esc only left the field, the window's next S switches off.
                    stillOpen = window && window->isVisible();
                    if (stillOpen) {
                        QTest::keyClick(window->focusWidget() ? window->focusWidget() : window.data(), Qt::Key_S);
                        escThenS = QString::fromStdString(receive(peer, "X;"));
                    }
                }
                if (window && window->isVisible()) window->close();
                if (QWidget* under = QApplication::activeModalWidget()) under->close();  // the help's editor
            });
            watch->start();
            c.open();
            QTRY_VERIFY2(done, c.name);
            QVERIFY2(signAway, c.name);
            QVERIFY2(stopped == "X;", qPrintable(QString(c.name) + ": " + stopped));
            if (c.text) {
                QVERIFY2(textStopped.isEmpty() && typed.endsWith('s'), qPrintable(QString(c.name) + ": " + typed));
                QVERIFY2(signShown, c.name);
                if (stillOpen) QVERIFY2(escThenS == "X;", c.name);
            }
            // Closed: the main window has the keys again (S to the window that has the
            // keyboard, as the windowing system delivers it).
            QTRY_VERIFY2(!window || !window->isVisible(), c.name);
            QTRY_VERIFY2(QGuiApplication::focusWindow() == main.windowHandle(), c.name);
            QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_S);
            QCOMPARE(QString::fromStdString(receive(peer, "X;")), QString("X;"));
        }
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
