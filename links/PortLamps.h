#pragma once
// The lamps under a serial window: transmit and receive flash, connection stays lit.
#include <QLabel>
#include <QWidget>

#include <utility>
#include <vector>

namespace orvex {

class TPortLamps : public QWidget {
    Q_OBJECT
public:
    explicit TPortLamps(QWidget* parent = nullptr);
    void Sent();
    void Received();
    void SetConnected(bool on);
    void Retranslate(const QString& window);

private:
    static void paint(QLabel* lamp, const char* color);
    QLabel *tx_, *rx_, *active_;
    std::vector<std::pair<QLabel*, const char*>> captions_;
};

}  // namespace orvex
