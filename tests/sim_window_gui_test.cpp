// The virtual station's window shows what the station is: an object chosen on standard
// input appears in its list, and a choice in the list reaches the station.
#include "Station.h"
#include "StationWindow.h"

#include <QComboBox>
#include <QTest>

class SimWindowGuiTest : public QObject {
    Q_OBJECT

private slots:
    void objectListFollowsTheStation()
    {
        sim::Station station(sim::StationOptions{});
        sim::StationWindow window(station);
        auto* list = window.findChild<QComboBox*>();
        QVERIFY(list);
        for (const char* name : {"diode", "gdt", "varistor-1k"}) {
            QString answer;
            QVERIFY(station.command(QStringLiteral("object ") + name, answer));
            QTRY_COMPARE(list->currentText(), QString(name));
        }
        list->setCurrentText("rc");
        QCOMPARE(station.status().object, std::string("rc"));
    }
};

QTEST_MAIN(SimWindowGuiTest)
#include "sim_window_gui_test.moc"
