#pragma once
// The short text log of the companion windows: never more than 21 lines, the
// oldest dropped first. LogLine may be called from any thread.
#include <QPlainTextEdit>

namespace orvex {

class TLineLog : public QPlainTextEdit {
    Q_OBJECT
public:
    static constexpr int kMaxLines = 21;
    explicit TLineLog(QWidget* parent = nullptr);
    void LogLine(const QString& line);
    QStringList Lines() const;

private:
    void append(const QString& line);
};

}  // namespace orvex
