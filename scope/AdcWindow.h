#pragma once
// The scope info window: what the scope setup learned and every library complaint.
#include <QWidget>

namespace orvex {

class TLineLog;

class TFoADC : public QWidget {
    Q_OBJECT
public:
    explicit TFoADC(QWidget* parent = nullptr);
    void LogLine(const QString& text);  // any thread
    QStringList Lines() const;
    void ShowPlaced();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    TLineLog* Memo1 = nullptr;
};

TFoADC* FoADC();

}  // namespace orvex
