#pragma once
// The operator-panel link window.
#include <QWidget>

namespace orvex {

class TFoBedienpanel : public QWidget {
    Q_OBJECT
public:
    explicit TFoBedienpanel(QWidget* parent = nullptr);
};

TFoBedienpanel* FoBedienpanel();

}  // namespace orvex
