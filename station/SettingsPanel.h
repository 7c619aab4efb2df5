#pragma once
// The settings panel on the right of the main window: the four knobs' fields,
// lime on black for the selected setting, on grey for the others.
#include "MeasurementControl.h"

#include <QFrame>

class QLabel;

namespace orvex {

class TSettingsPanel : public QFrame {
    Q_OBJECT
public:
    explicit TSettingsPanel(QWidget* parent = nullptr);
    void Show(const TPanelView& view);
    // Width and fonts follow the main window's width.
    void Scale(int windowWidth);

private:
    QLabel* field(const char* name);
    static void paint(QLabel* f, const TPanelField& v);
    static void caption(QLabel* c, bool active);
    QLabel *manuell_, *autostart_, *schritte_;
};

}  // namespace orvex
