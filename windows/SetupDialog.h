#pragma once
// The setup dialog: colours, timing, sampling and storage options.
#include <QDialog>

namespace orvex {

class TFoOrvexSetup : public QDialog {
    Q_OBJECT
public:
    explicit TFoOrvexSetup(QWidget* parent = nullptr);
};

}  // namespace orvex
