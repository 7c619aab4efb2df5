#pragma once
// The chart's context menu: the chart editor, the setup dialog, the print choice and
// the language.
#include <QMenu>

namespace orvex {

class TChartMenu : public QMenu {
    Q_OBJECT
public:
    explicit TChartMenu(QWidget* parent = nullptr);
    QAction* Grafikeinstellen1 = nullptr;
    QAction* Setup1 = nullptr;
    QAction* aktuellesBild1 = nullptr;
    QAction* Kennlinie1 = nullptr;
    QAction* Sprache1 = nullptr;
    QAction* ReferenzLaden1 = nullptr;
    QAction* ReferenzEntfernen1 = nullptr;
    QAction* Archiv1 = nullptr;
    QMenu* Vorherige1 = nullptr;  // one entry per previous characteristic drawn, to remove it

private:
    void retranslate();
    QMenu* Druckauswahl = nullptr;
};

}  // namespace orvex
