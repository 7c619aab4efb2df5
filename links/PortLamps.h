#pragma once
// The lamps under a serial window: transmit and receive flash, connection stays lit.
#include <QLabel>
#include <QWidget>

namespace orvex {

class TPortLamps : public QWidget {
    Q_OBJECT
public:
    explicit TPortLamps(QWidget* parent = nullptr);
    void Sent();
    void Received();
    void SetConnected(bool on);

private:
    static void paint(QLabel* lamp, const char* color);
    QLabel *tx_, *rx_, *active_;
};

}  // namespace orvex
