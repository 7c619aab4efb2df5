#pragma once
// The scope info window: what the scope setup learned and every library complaint.
#include "Translate.h"

#include <QWidget>

namespace orvex {

class TLineLog;

class TFoADC : public QWidget {
    Q_OBJECT
public:
    explicit TFoADC(QWidget* parent = nullptr);
    // Any thread. `german` follows the language, also once on screen; `detail` (figures)
    // stays as it is.
    void LogLine(const QString& german, const QString& detail = {});
    QStringList Lines() const;
    void ShowPlaced();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void retranslate();
    TLineLog* Memo1 = nullptr;
    QList<TShownText> lines_;  // the lines on screen, newest last
};

TFoADC* FoADC();

}  // namespace orvex
