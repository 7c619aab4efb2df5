#pragma once
// The window a person uses beside the station program: the panel's knobs and keys,
// the instrument's state, the test object, and the faults to inject.
#include <QWidget>

class QLabel;
class QComboBox;
class QTimer;

namespace sim {

class Station;

class StationWindow : public QWidget {
    Q_OBJECT
public:
    explicit StationWindow(Station& station, QWidget* parent = nullptr);
    // Shown over the program's chart, clear of its top bar, settings panel and axes, and
    // kept above the program: with a window manager by the stay-on-top hint, without
    // one by raising itself.
    void ShowBeside();

private:
    void refresh();
    QTimer* raise_ = nullptr;

    Station& station_;
    QLabel* lamp_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* object_ = nullptr;
    QComboBox* objects_ = nullptr;
};

}  // namespace sim
