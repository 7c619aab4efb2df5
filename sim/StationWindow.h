#pragma once
// The window a person uses beside the station program: the panel's knobs and keys,
// the instrument's state, the test object, and the faults to inject.
#include <QWidget>

class QLabel;
class QComboBox;

namespace sim {

class Station;

class StationWindow : public QWidget {
    Q_OBJECT
public:
    explicit StationWindow(Station& station, QWidget* parent = nullptr);

private:
    void refresh();

    Station& station_;
    QLabel* lamp_ = nullptr;
    QLabel* state_ = nullptr;
    QLabel* object_ = nullptr;
    QComboBox* objects_ = nullptr;
};

}  // namespace sim
