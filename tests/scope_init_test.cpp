// Scope set-up at the first activation: what the info window learns from a running
// virtual station, and the end of the program when no scope can be opened.
#include "AdcWindow.h"
#include "LibTiePie.h"
#include "MessageWindow.h"
#include "ScopeInit.h"
#include "ScopeState.h"
#include "StationProcess.h"
#include "Startup.h"
#include "TempStation.h"

#include <QElapsedTimer>
#include <QTest>

using namespace orvex;

class ScopeInitTest : public QObject {
    Q_OBJECT

private slots:
    void readyScopeIsListed()
    {
        StationProcess station;
        QVERIFY(station.start());
        qputenv("ORVEX_STATION_SCOPE", station.scope.toLocal8Bit());
        QVERIFY(LibTiePie().Load(ORVEX_VIRTUAL_SCOPE));
        TempStation config("[ADCSetup]\r\nTriggerdir=0\r\n");
        TFoADC info;
        QVERIFY(InitScope(&info, false));
        QVERIFY(Scope().ScopeReady);
        QCOMPARE(Scope().Triggerdir, std::uint8_t(1));  // 0 is taken as a rising edge
        QCoreApplication::processEvents();
        const QStringList lines = info.Lines();
        QCOMPARE(lines.size(), 21);  // the window keeps the newest 21
        QCOMPARE(lines.last(), QString("   100000000 ns = 10,00 Hz"));
        QVERIFY(lines.contains("   1000000 ns = 1000,00 Hz"));
        QVERIFY(config.text().contains("SamplefreqDC=312500\r\n"));
        CloseScope(LibTiePie(), Scope());
        LibTiePie().Unload();
        Scope().ScopeReady = false;
        QCOMPARE(station.stop(), 0);
    }

    // A scope without EXT 1 cannot see a pulse: the info window says so, last.
    void missingTriggerInputIsNamed()
    {
        StationProcess station;
        QVERIFY(station.start());
        station.say("scope noext1");
        QVERIFY(station.stateValue("pulses") >= 0);  // the command has been taken
        qputenv("ORVEX_STATION_SCOPE", station.scope.toLocal8Bit());
        QVERIFY(LibTiePie().Load(ORVEX_VIRTUAL_SCOPE));
        TempStation config;
        TFoADC info;
        QVERIFY(InitScope(&info, false));
        QCoreApplication::processEvents();
        QCOMPARE(info.Lines().last(), QString("Triggereingang EXT 1 nicht gefunden"));
        CloseScope(LibTiePie(), Scope());
        LibTiePie().Unload();
        QCOMPARE(station.stop(), 0);
    }

    void noScopeEndsTheProgram()
    {
        qputenv("ORVEX_STATION_SCOPE", "/nonexistent/scope");
        QVERIFY(LibTiePie().Load(ORVEX_VIRTUAL_SCOPE));
        TempStation config;
        TFoADC info;
        TFoMsg messages;
        SetFoMsg(&messages);
        QElapsedTimer t;
        t.start();
        QVERIFY(!InitScope(&info, false));
        QVERIFY(t.elapsed() >= 4900);  // five seconds with the windows responsive
        QVERIFY(ProgramEndRequested);
        QVERIFY(info.isVisible());
        QCOMPARE(info.Lines().mid(info.Lines().size() - 3),
                 (QStringList{"Transientenrecorder nicht bereit", "Programm wird beendet.", QString::fromUtf8("Messgerät aus- und einschalten.")}));
        QCOMPARE(messages.Text(), QString("Programm wird beendet"));
        ProgramEndRequested = false;
        SetFoMsg(nullptr);
        LibTiePie().Unload();
    }
};

QTEST_MAIN(ScopeInitTest)
#include "scope_init_test.moc"
