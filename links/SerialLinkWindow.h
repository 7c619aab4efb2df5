#pragma once
// What both serial windows share: the port with its INI settings, opening and
// closing, the receive buffer cut into lines, the 21-line log and the lamps.
#include "SerialSettings.h"

#include <QSerialPort>
#include <QWidget>

class QVBoxLayout;

namespace orvex {

class TLineLog;
class TPortLamps;

class TSerialLinkWindow : public QWidget {
    Q_OBJECT
public:
    // A stream without line ends is cut back to this many bytes.
    static constexpr qsizetype kRxLimit = 4096;

    TSerialLinkWindow(const QString& section, const QString& caption, const QString& defaultBaud, int left, char hideKey,
                      QWidget* parent);

    bool OpenPort(bool evenWhenEnding = false);
    bool ClosePort();
    bool IsOpen() const { return port_.isOpen(); }
    void LogLine(const QString& line);
    QStringList LogLines() const;
    void ShowPlaced();
    void Toggle(QWidget* keepFocus);
    const TSerialSettings& PortSettings() const { return settings_; }

protected:
    virtual void HandleLine(const QByteArray& line) = 0;
    virtual void PortOpened() {}
    virtual void PortClosing() {}
    void keyPressEvent(QKeyEvent* e) override;
    QVBoxLayout* layout_ = nullptr;
    QSerialPort port_;
    TPortLamps* lamps_ = nullptr;

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);

    TSerialSettings settings_;
    TLineLog* log_ = nullptr;
    QByteArray RxBuffer;
    int left_;
    char hideKey_;
};

}  // namespace orvex
