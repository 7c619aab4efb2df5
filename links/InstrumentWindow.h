#pragma once
// The measuring-instrument link window.
#include <QWidget>

namespace orvex {

class TFoMessgeraet : public QWidget {
    Q_OBJECT
public:
    explicit TFoMessgeraet(QWidget* parent = nullptr);
};

TFoMessgeraet* FoMessgeraet();

}  // namespace orvex
