// The input and question dialogs and the busy window, driven by keys as an operator
// would: default buttons, Esc, placement on the screen, a barcode reader on a
// pseudo-terminal; the busy window's caption and animation rules.
#include "BusyWindow.h"
#include "InputDialog.h"
#include "PtyPeer.h"
#include "TempStation.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace orvex;

class DialogsGuiTest : public QObject {
    Q_OBJECT

    // Runs `step` on the dialog once it is open (the dialogs are modal).
    static void whenOpen(std::function<void(TFoEingabe*)> step, int ms = 100)
    {
        QTimer::singleShot(ms, [step] {
            auto* d = qobject_cast<TFoEingabe*>(QApplication::activeModalWidget());
            if (d) step(d);
        });
    }
    // Where the dialog's keys go: the application's focus, or, while a loaded machine has
    // not activated the dialog yet, the child the dialog gave its focus to.
    static QWidget* focused(TFoEingabe* d)
    {
        if (QWidget* w = QApplication::focusWidget()) return w;
        return d->focusWidget() ? d->focusWidget() : d;
    }
    static void key(TFoEingabe* d, Qt::Key k, Qt::KeyboardModifiers m = {}) { QTest::keyClick(focused(d), k, m); }

private slots:
    void defaultButtonsAndEsc()
    {
        whenOpen([](TFoEingabe* d) { key(d, Qt::Key_Return); });
        QVERIFY(!AchtungJaNein("Wirklich?"));  // Enter answers no
        whenOpen([](TFoEingabe* d) { d->findChild<QPushButton*>("OKBtn")->click(); });
        QVERIFY(AchtungJaNein("Wirklich?"));   // only "Ja" says yes
        whenOpen([](TFoEingabe* d) { key(d, Qt::Key_J, Qt::AltModifier); });
        QVERIFY(AchtungJaNein("Wirklich?"));   // Alt+J as well
        whenOpen([](TFoEingabe* d) { key(d, Qt::Key_Return); });
        QVERIFY(FrageJaNein("Weiter?"));       // Enter answers yes
        whenOpen([](TFoEingabe* d) { key(d, Qt::Key_Escape); });
        QVERIFY(!FrageJaNein("Weiter?"));

        QString value = "alt";
        whenOpen([](TFoEingabe* d) {
            QCOMPARE(d->findChild<QLineEdit*>("StrEdit")->selectedText(), QString("alt"));  // typing replaces it
            QTest::keyClicks(QApplication::focusWidget(), "neu");
            key(d, Qt::Key_Return);
        });
        QVERIFY(EingabeText("Dateiname für diesen Test", value));
        QCOMPARE(value, QString("neu"));
        whenOpen([](TFoEingabe* d) {
            QTest::keyClicks(QApplication::focusWidget(), "xyz");
            key(d, Qt::Key_Escape);
        });
        QVERIFY(!EingabeText("Dateiname für diesen Test", value));
        QCOMPARE(value, QString("neu"));  // kept on cancel

        // The notice has no cancel: Esc does nothing, Enter goes on.
        bool stillOpen = false;
        whenOpen([&stillOpen](TFoEingabe* d) {
            key(d, Qt::Key_Escape);
            QTimer::singleShot(100, [&stillOpen, d] {
                stillOpen = QApplication::activeModalWidget() == d;
                key(d, Qt::Key_Return);
            });
        });
        HinweisWeiter("Datei<BR>konnte nicht gelöscht werden");
        QVERIFY(stillOpen);
    }

    void heldOnTheScreen()
    {
        QRect frame, desk = QGuiApplication::primaryScreen()->availableGeometry();
        whenOpen([&frame](TFoEingabe* d) {
            frame = d->frameGeometry();
            d->reject();
        });
        QString value;
        EingabeText("Wo?", value, 5000, {}, 5000);
        QCOMPARE(frame.right(), desk.right());
        QCOMPARE(frame.bottom(), desk.bottom());
    }

    void barcodeReader()
    {
        QTemporaryDir dir;
        PtyPeer reader(dir.path() + "/barcode");
        // The scan arrives in two pieces; what follows its line end is ignored.
        QTimer::singleShot(200, [&reader] { reader.write("AB"); });
        QTimer::singleShot(300, [&reader] { reader.write("C\r\nDEF\r\n"); });
        QString value = "vorher";
        QElapsedTimer t;
        t.start();
        QVERIFY(EingabeText("Barcode", value, 0, reader.link));
        QCOMPARE(value, QString("ABC"));
        QVERIFY(t.elapsed() >= 300 + TFoEingabe::kBarcodeConfirmMs - 50);  // shown for half a second first

        // Esc within that half second wins.
        QTimer::singleShot(200, [&reader] { reader.write("XYZ\r\n"); });
        whenOpen([](TFoEingabe* d) { key(d, Qt::Key_Escape); }, 400);
        value = "vorher";
        QVERIFY(!EingabeText("Barcode", value, 0, reader.link));
        QCOMPARE(value, QString("vorher"));

        // A reader that is not there: the dialog says so and stays usable by hand.
        QString problem;
        whenOpen([&problem](TFoEingabe* d) {
            problem = d->PortProblem();
            QTest::keyClicks(focused(d), "von Hand");
            key(d, Qt::Key_Return);
        });
        QVERIFY(EingabeText("Barcode", value, 0, dir.path() + "/kein-leser"));
        QVERIFY(problem.contains("kein-leser"));
        QCOMPARE(value, QString("von Hand"));
    }

    void busyWindowRules()
    {
        TANIForm busy;
        busy.HideBusy();  // without a ShowBusy before: stays hidden
        QVERIFY(!busy.isVisible());
        busy.ShowBusy("Speichere Kennlinie als CRV", 5);
        QVERIFY(busy.isVisible());
        QCOMPARE(busy.windowTitle(), QString("Speichere Kennlinie als CRV"));
        QVERIFY(busy.Player()->isVisible() && busy.Player()->Playing());
        QCOMPARE(busy.Player()->Number(), 5);
        QTRY_VERIFY(busy.Player()->Frame() > 0);
        busy.ShowBusy("Speichere Kennlinie als CSV", 5);  // replaces the caption, starts anew
        QCOMPARE(busy.windowTitle(), QString("Speichere Kennlinie als CSV"));
        QCOMPARE(busy.Player()->Frame(), 0);
        busy.HideBusy();
        QVERIFY(!busy.isVisible() && !busy.Player()->Playing());
        busy.ShowBusy("nur der Titel", 9);  // 9 and up: the caption only, the window stays hidden
        QCOMPARE(busy.windowTitle(), QString("nur der Titel"));
        QVERIFY(!busy.isVisible());
        busy.ShowBusy("ohne Animation", 0);  // 0: the window without an animation
        QVERIFY(busy.isVisible() && !busy.Player()->isVisible());
        busy.HideBusy();
    }
};

QTEST_MAIN(DialogsGuiTest)
#include "dialogs_gui_test.moc"
