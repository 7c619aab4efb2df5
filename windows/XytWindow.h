#pragma once
// The x-y-t display: current (left axis) and voltage (right axis) of a record over the
// milliseconds since its start.
#include "XyChart.h"

#include <QWidget>

namespace orvex {

struct TSample;

// The three axes for a record: ranges, increments and label formats.
struct TXytAxes {
    TChartAxis left, right, bottom;
};
TXytAxes XytAxes(const TSample& R, bool ac, bool negative);

class TFoXYT : public QWidget {
    Q_OBJECT
public:
    explicit TFoXYT(QWidget* parent = nullptr);

    // Draws one record; the series refer to its arrays, which must stay unchanged
    // while shown (the ring slot on screen is never rewritten).
    void DrawXYT(const TSample& R, bool ac, bool negative, const QColor& currentColour, const QColor& voltageColour);
    // Both curves gone (a new measurement starts).
    void Clear();

signals:
    // Keys other than Escape belong to the main window.
    void keyForMain(QKeyEvent* e);

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TXyChart* UrChart = nullptr;
};

}  // namespace orvex
