#pragma once
// The settings panel on the right of the main window: the four knobs' fields,
// lime on black for the selected setting, on grey for the others.
#include "MeasurementControl.h"

#include <QFrame>

#include <utility>
#include <vector>

class QLabel;

namespace orvex {

class TSettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit TSettingsPanel(QWidget* parent = nullptr);
    void Show(const TPanelView& view);
    // Width and fonts follow the main window's width.
    void Scale(int windowWidth);
    void Retranslate();

private:
    QLabel* field(const char* name);
    static void paint(QLabel* f, const TPanelField& v);
    static void caption(QLabel* c, bool active);
    QLabel *manuell_, *autostart_, *schritte_;
    std::vector<std::pair<QWidget*, const char*>> texts_;  // each with its German text
};

}  // namespace orvex
