// The message window: kinds, display time, held messages, placement, the standing
// system notice and the end of the program.
#include "Log.h"
#include "MessageWindow.h"
#include "Startup.h"
#include "TempStation.h"

#include <QSignalSpy>
#include <QTest>

using namespace orvex;

// Each slot builds its own TempStation and TFoMsg, so every case starts from fresh settings and
// window state.
class MessageWindowTest : public QObject {
    Q_OBJECT

private slots:
    void timedHeldAndReleased()
    {
        // The station's [PROGRAMM] section gives the window a display time of 2000 and an X
        // position of 100.
        TempStation station("[PROGRAMM]\r\nFehlermeldezeit=2000\r\nFehlerAnzeige_X=100\r\n");
        TFoMsg w;
        QCOMPARE(w.DisplayTime(), 2000);
        w.SetDisplayTime(150);
        const QPoint before = w.pos();
        // The "<br>" in the text comes back from Text() as "\r\n".
        w.ShowMessage(TFoMsg::Kind::Error, "eins<br>zwei", 0, false);
        QCOMPARE(w.Text(), QString("eins\r\nzwei"));
        QCOMPARE(w.pos(), QPoint(100, before.y()));  // X set, Y 0: the top stays
        QVERIFY(w.isVisible());
        QTest::qWait(100);
        // At 100 ms a second message arrives; at 200 ms the window still shows, though the 150 ms
        // from the first have passed, because the new message restarted the time.
        w.ShowMessage(TFoMsg::Kind::Error, "wieder", 0, false);  // restarts the full time
        QTest::qWait(100);
        QVERIFY(w.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 1000);

        // The last argument true holds the message past its display time.
        w.ShowMessage(TFoMsg::Kind::Error, "bleibt", 0, true);
        QTest::qWait(300);
        QVERIFY(w.isVisible());  // held until released
        w.ReleaseMessage();
        QTRY_VERIFY_WITH_TIMEOUT(!w.isVisible(), 1000);
    }

    void standingNoticeAndProgramEnd()
    {
        TempStation station;
        TFoMsg w;
        w.SetDisplayTime(100);
        // The standing notice returns as kind System once the short notice's 100 ms run out.
        w.ShowSysInfo("Wartung");
        w.ShowMessage(TFoMsg::Kind::Notice, "kurz", 0, false);
        QTRY_COMPARE_WITH_TIMEOUT(w.Text(), QString("Wartung"), 1000);  // the standing notice returns
        QCOMPARE(w.CurrentKind(), TFoMsg::Kind::System);

        QSignalSpy ended(&w, &TFoMsg::programEndRequested);
        w.ShowProgramEnd();
        QVERIFY(ProgramEndRequested);
        QCOMPARE(ended.count(), 1);
        QCOMPARE(w.Text(), QString("Programm wird beendet"));
        w.ShowMessage(TFoMsg::Kind::Error, "danach", 0, false);  // ignored from now on
        QCOMPARE(w.Text(), QString("Programm wird beendet"));
        // The global flag outlives this window, so it is cleared here.
        ProgramEndRequested = false;
    }

    void clickHides()
    {
        TempStation station;
        TFoMsg w;
        w.ShowMessage(TFoMsg::Kind::Error, "weg", 0, true);
        // A click hides even a held message.
        QTest::mouseClick(&w, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(MessageWindowTest)
#include "message_window_test.moc"
