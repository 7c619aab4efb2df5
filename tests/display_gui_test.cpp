// The main window's display: a published record is drawn, a click on the chart
// freezes the curve while records keep coming, the next click draws the newest.
#include "DisplayLoop.h"
#include "MainWindow.h"
#include "MeasurementState.h"
#include "Records.h"
#include "SettingsModel.h"
#include "TempStation.h"
#include "XyChart.h"

#include <QTest>


using namespace orvex;

class DisplayGuiTest : public QObject {
    Q_OBJECT

    // What the acquisition thread does: fill the next slot, publish it, signal.
    static void publish(double peakU, double peakI)
    {
        TSampleRing& ring = Acquisition().Ring;
        const int s = ring.BeginWrite(ring.LastSlot);
        TSample& r = ring.Slots[s];
        r.Samplesize = 3;
        r.U[0] = 0, r.U[1] = peakU, r.U[2] = 0;
        r.I[0] = 0, r.I[1] = peakI, r.I[2] = 0;
        r.Schritt[1] = r.Schritt[2] = 1;
        r.MaxSchritt = 1;
        r.KIndex = 1;
        ring.EndWrite(s);
        ring.Publish(s);
    }

private slots:
    void clickFreezesAndResumes()
    {
        TempStation station("[PROGRAMM]\r\nStrombereich=6\r\nSpannungsBereich=2\r\n");
        Options() = LoadMeasurementSettings();
        TFoOrvex window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        publish(0.25, 0.5);
        QTRY_COMPARE(window.StromMaxText(), QString::fromUtf8("0,500 mA"));
        QCOMPARE(window.SpannungMaxText(), QString::fromUtf8("0,250 kV"));
        QCOMPARE(window.Chart()->Series(TXyChart::XY).count, 3);

        QTest::mouseClick(window.Chart(), Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(!window.DisplayLoop()->AnzeigeLaeuft());
        publish(0.3, 0.6);
        publish(0.35, 0.7);  // acquisition goes on; the screen keeps the frozen curve
        QTest::qWait(100);
        QCOMPARE(window.StromMaxText(), QString::fromUtf8("0,500 mA"));

        QTest::mouseClick(window.Chart(), Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(window.DisplayLoop()->AnzeigeLaeuft());
        QCOMPARE(window.StromMaxText(), QString::fromUtf8("0,700 mA"));  // the newest, at once
        window.DisplayLoop()->Stop();
    }
};

QTEST_MAIN(DisplayGuiTest)
#include "display_gui_test.moc"
