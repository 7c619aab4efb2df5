// Choosing a language in the language window turns the open windows' texts, the next
// message and the next dialog into that language at once, and stores it.
#include "AdcWindow.h"
#include "ChartMenu.h"
#include "Config.h"
#include "InputDialog.h"
#include "InstrumentWindow.h"
#include "LanguageWindow.h"
#include "MainWindow.h"
#include "MessageWindow.h"
#include "PanelWindow.h"
#include "SettingsPanel.h"
#include "SettingsModel.h"
#include "TempStation.h"
#include "TopBar.h"
#include "Translate.h"
#include "XyChart.h"
#include "XytWindow.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace orvex;

class LanguageGuiTest : public QObject {
    Q_OBJECT

    // Picks the language window's row of `lcid` and confirms with a double click.
    static void choose(int lcid)
    {
        QTimer::singleShot(100, [lcid] {
            auto* w = qobject_cast<TVxTranslator*>(QApplication::activeModalWidget());
            if (!w) return;
            QTableWidget* grid = w->Grid();
            for (int r = 0; r < grid->rowCount(); ++r)
                if (grid->item(r, 1)->text().toInt() == lcid) {
                    grid->selectRow(r);
                    const QPoint at = grid->visualItemRect(grid->item(r, 0)).center();
                    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
                    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
                }
        });
    }

private slots:
    void englishAndBack()
    {
        TempStation station("[PROGRAMM]\r\nLanguage=1031\r\n");
        SetLanguageDirectory(station.dir.path() + "/Resource");
        ApplyLanguage(1031);
        CreateLanguageWindow();
        Options() = LoadMeasurementSettings();
        TFoOrvex main;
        TFoMessgeraet instrument;
        TFoBedienpanel panel;
        TFoMsg messages;
        SetFoMsg(&messages);
        TFoXYT xyt;
        TFoADC adc;
        main.BindWindows(&instrument, &panel, &adc, &xyt);
        main.show();
        QCOMPARE(main.TopBar()->Speichernbtn->text(), QString("Speichern"));

        choose(1033);
        main.Sprache1Click();
        QCOMPARE(CurrentLanguage(), 1033);
        QVERIFY(station.text().contains("Language=1033\r\n"));
        // Captions, menus, the settings panel, the series titles: English at once.
        QCOMPARE(main.TopBar()->Speichernbtn->text(), QString("Save"));
        QCOMPARE(main.TopBar()->Endebtn->toolTip(), QString("[ EXIT ]  End the program "));
        QCOMPARE(main.ChartMenu()->Grafikeinstellen1->text(), QString("Chart settings"));
        QStringList panelTexts;
        for (QGroupBox* g : main.Panel()->findChildren<QGroupBox*>()) panelTexts << g->title();
        for (QLabel* l : main.Panel()->findChildren<QLabel*>()) panelTexts << l->text();
        QVERIFY(panelTexts.contains("A  Current") && panelTexts.contains("Range") && panelTexts.contains("Steps"));
        QCOMPARE(main.Chart()->Series(TXyChart::Kennlinie).title, QString("Characteristic"));
        QCOMPARE(instrument.windowTitle(), QString("Orvex"));
        QCOMPARE(panel.windowTitle(), QString("Operator panel"));
        // The next message and the next dialog.
        main.Control().StartStop();  // no element: the error
        QCOMPARE(messages.Text(), QString("Select a measuring element !"));
        QString caption;
        QTimer::singleShot(100, [&caption] {
            if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                caption = d->windowTitle() + "|" + d->findChild<QPushButton*>("OKBtn")->text();
                d->reject();
            }
        });
        FrageJaNein("?");
        QCOMPARE(caption, QString("Question|&Yes"));

        choose(1031);
        main.Sprache1Click();
        QCOMPARE(main.TopBar()->Speichernbtn->text(), QString("Speichern"));
        QCOMPARE(main.Chart()->Series(TXyChart::Kennlinie).title, QString("Kennlinie"));
        QVERIFY(station.text().contains("Language=1031\r\n"));
        SetFoMsg(nullptr);
        DestroyLanguageWindow();
    }
};

QTEST_MAIN(LanguageGuiTest)
#include "language_gui_test.moc"
