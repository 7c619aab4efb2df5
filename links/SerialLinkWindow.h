#pragma once
// What both serial windows share: the port with its INI settings, opening and
// closing, the receive buffer cut into lines, the 21-line log and the lamps.
#include "SerialSettings.h"

#include <QSerialPort>
#include <QTimer>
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

    // Opens the line; from the first call on, a line that is closed (not there yet,
    // unplugged, read error) is tried again every second until it opens.
    bool OpenPort(bool evenWhenEnding = false);
    bool ClosePort();
    bool IsOpen() const { return port_.isOpen(); }
    // The line was asked for and is open.
    bool Connected() const { return port_.isOpen(); }
    static constexpr int kReconnectMs = 1000;
    void LogLine(const QString& line);
    QStringList LogLines() const;
    void ShowPlaced();
    const TSerialSettings& PortSettings() const { return settings_; }
    // Why the configured port could not be found at the last attempt (empty: it could).
    const QString& PortProblem() const { return portProblem_; }
    // The window's own texts in the current language.
    virtual void Retranslate();

signals:
    void connectionChanged(bool connected);

protected:
    virtual void HandleLine(const QByteArray& line) = 0;
    virtual void PortOpened() {}
    virtual void PortClosing() {}
    // The retry opened the line again after it had been lost.
    virtual void Reconnected() {}
    // The line went away while open (the peer closed, a read or write error).
    void LineLost();
    // Called by LineLost while the line is still open; not by a deliberate close.
    virtual void LosingLine() {}
    void keyPressEvent(QKeyEvent* e) override;
    QVBoxLayout* layout_ = nullptr;
    QSerialPort port_;
    TPortLamps* lamps_ = nullptr;

private:
    void onReadyRead();
    void onError(QSerialPort::SerialPortError error);
    void retry();
    void reportOnce(const QString& text);

    TSerialSettings settings_;
    QString caption_;  // German
    QString section_;  // of the INI: names the line in the log
    QTimer reconnect_;
    bool wanted_ = false;           // OpenPort was called: keep the line open
    QStringList reported_;          // reasons already told to the operator
    QString portProblem_;
    QStringList loggedProblems_;    // port problems already in the log
    TLineLog* log_ = nullptr;
    QByteArray RxBuffer;
    int left_;
    char hideKey_;
};

}  // namespace orvex
