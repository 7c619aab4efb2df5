#pragma once
// The x-y-t display: voltage and current of the newest record over time.
#include <QWidget>

namespace orvex {

class TFoXYT : public QWidget {
    Q_OBJECT
public:
    explicit TFoXYT(QWidget* parent = nullptr);
};

}  // namespace orvex
