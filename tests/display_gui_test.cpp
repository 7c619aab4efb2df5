// The main window's display: a published record is drawn, a click on the chart
// freezes the curve while records keep coming, the next click draws the newest.
#include "DisplayLoop.h"
#include "MainWindow.h"
#include "MeasurementState.h"
#include "Records.h"
#include "SettingsModel.h"
#include "TempStation.h"
#include "TopBar.h"
#include "XyChart.h"

#include <QCheckBox>
#include <QLabel>
#include <QTest>

#include <cmath>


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
    // U(I_K) and alpha of the characteristic on screen, in the top bar as it grows;
    // empty until the characteristic reaches I_K.
    void figuresFollowTheCharacteristic()
    {
        TempStation station("[PROGRAMM]\r\nStrombereich=6\r\nSpannungsBereich=2\r\n");
        Options() = LoadMeasurementSettings();
        TFoOrvex window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        TKennpunkte& k = Acquisition().Kennpunkte;
        int j = -1;
        auto grow = [&](double toVolt) {
            // A varistor: I = 1 mA (U / 470 V)^30, stored in kV and mA.
            for (double u = j < 0 ? 300 : k.Copy(j + 1).U.back() * 1000 + 5; u <= toVolt; u += 5)
                j = k.Add(j, u / 1000, std::pow(u / 470, 30), 0, "kV", "mA");
            Acquisition().KennpunktIndex = j;
            publish(toVolt / 1000, std::pow(toVolt / 470, 30));
        };
        grow(440);
        QTRY_VERIFY(window.Chart()->Series(TXyChart::Kennlinie).count > 20);
        QVERIFY(window.TopBar()->Figures->text().isEmpty());  // 1 mA not reached yet
        grow(480);
        QTRY_VERIFY(window.TopBar()->Figures->text().startsWith("U(1 mA) = "));
        const QStringList f = window.TopBar()->Figures->text().replace(',', '.').split(' ', Qt::SkipEmptyParts);
        QCOMPARE(f.size(), 8);  // U(1 mA) = 470.0 V α = 30.0
        QVERIFY(std::fabs(f[3].toDouble() - 470) < 0.1);
        QVERIFY(std::fabs(f[7].toDouble() - 30) < 0.5);
        window.ClearCurves(false);
        QVERIFY(window.TopBar()->Figures->text().isEmpty());
        Acquisition().ResetRequested = true;
        window.DisplayLoop()->Stop();
    }

    void clickFreezesAndResumes()
    {
        TempStation station("[PROGRAMM]\r\nStrombereich=6\r\nSpannungsBereich=2\r\n");
        Options() = LoadMeasurementSettings();
        TFoOrvex window;
        window.resize(1200, 800);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        publish(0.25, 0.5);
        // The limit lines stand from the start, before any record.
        QCOMPARE(window.Chart()->Series(TXyChart::Grenzen).count, 3);
        QTRY_COMPARE(window.StromMaxText(), QString::fromUtf8("0,500 mA"));
        QCOMPARE(window.SpannungMaxText(), QString::fromUtf8("0,250 kV"));
        QCOMPARE(window.Chart()->Series(TXyChart::XY).count, 3);

        QTest::mouseClick(window.Chart(), Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(!window.DisplayLoop()->AnzeigeLaeuft());
        QCOMPARE(window.Chart()->FrozenText, QString::fromUtf8("Anzeige angehalten – Klick setzt fort"));
        publish(0.3, 0.6);
        publish(0.35, 0.7);  // acquisition goes on; the screen keeps the frozen curve
        QTest::qWait(100);
        QCOMPARE(window.StromMaxText(), QString::fromUtf8("0,500 mA"));

        QTest::mouseClick(window.Chart(), Qt::LeftButton, {}, QPoint(300, 300));
        QVERIFY(window.DisplayLoop()->AnzeigeLaeuft());
        QCOMPARE(window.StromMaxText(), QString::fromUtf8("0,700 mA"));  // the newest, at once
        QVERIFY(window.Chart()->FrozenText.isEmpty());

        // The cursor readout follows the box: unticked, readout and marker go.
        window.TopBar()->CursorCheck->setChecked(true);
        const QPointF peak = window.Chart()->Mapping(QRectF(window.Chart()->rect())).toPixel(0.35, 0.7);
        QTest::mouseMove(window.Chart(), peak.toPoint());
        QTRY_VERIFY(window.Chart()->markerVisible);
        auto* readout = window.Chart()->findChildren<QLabel*>().value(0);
        QVERIFY(readout && readout->isVisible());
        window.TopBar()->CursorCheck->setChecked(false);
        QVERIFY(!window.Chart()->markerVisible);
        QVERIFY(!readout->isVisible());
        // A cleared curve takes its readout along.
        window.TopBar()->CursorCheck->setChecked(true);
        QTest::mouseMove(window.Chart(), peak.toPoint() + QPoint(1, 0));
        QTRY_VERIFY(window.Chart()->markerVisible);
        window.ClearCurves(false);
        QVERIFY(!window.Chart()->markerVisible);
        window.DisplayLoop()->Stop();
    }
};

QTEST_MAIN(DisplayGuiTest)
#include "display_gui_test.moc"
