#pragma once
// The measuring-instrument link: frames and sends commands, cuts and interprets the
// instrument's reply lines, and keeps a short echo log of both directions.
#include "SerialLinkWindow.h"
#include "Translate.h"
#include "Wire.h"

#include <QStringList>

#include <array>
#include <functional>
#include <mutex>

class QLabel;
class QLineEdit;

namespace orvex {

struct TOperatorSettings;
struct TMeasurementState;

class TFoMessgeraet : public TSerialLinkWindow {
    Q_OBJECT
public:
    explicit TFoMessgeraet(QWidget* parent = nullptr);

    // Where reported settings go and how the panel is redrawn.
    void Bind(TOperatorSettings* settings, TMeasurementState* state, std::function<void()> updateDisplay,
              std::function<void(const QString&)> trayHint);
    // The error texts in force and those the program ships: a shipped one speaks the
    // language in force, the operator's own is shown as written.
    void SetErrorTexts(const std::array<QString, 10>& texts, const std::array<QString, 10>& shipped = {})
    {
        Fehlertexte = texts;
        shippedTexts_ = shipped;
    }

    // The one way to the instrument; callable from any thread. Commands are written
    // in call order; after the end of the program was requested only the shutdown
    // commands pass.
    void SendCommand(const QString& command);
    void SendShutdownCommand(const QString& command);

    void ParseReply(const QByteArray& line);
    void Retranslate() override;
    // An "X" asked for while the line was down, sent first when it is back.
    bool OffPending() const { return offPending_; }
    // Where S is text, not the stop key.
    QWidget* CommandField() const;

signals:
    // The instrument reported an error: the text shown ("Fehler ZE3" where the table has none).
    void instrumentError(const orvex::TShownText& text);
    // The output was switched off when the line came back after it had been lost with
    // the output on: the text shown.
    void switchedOffAfterLoss(const orvex::TShownText& text);
    // The instrument reported its output on or off.
    void outputChanged(bool on);

protected:
    void HandleLine(const QByteArray& line) override;
    void PortOpened() override;
    void PortClosing() override;
    void LosingLine() override;
    void Reconnected() override;

private:
    void send(const QString& command, bool shutdown);
    void sendOnMain(const QByteArray& framed, bool shutdown);
    bool writeFramed(const QByteArray& framed);
    void written(const QByteArray& framed);
    void lineDown(const QByteArray& framed);
    void checkIndex(const char* code, int value, const QStringList& list);

    void setOutput(bool on);

    QLineEdit* command_ = nullptr;
    QLabel* commandLabel_ = nullptr;
    QLabel* outputOn_ = nullptr;  // shown while the output is on
    QString FollowUpCommand;
    std::array<QString, 10> Fehlertexte, shippedTexts_;
    TOperatorSettings* settings_ = nullptr;
    TMeasurementState* state_ = nullptr;
    std::function<void()> updateDisplay_;
    std::function<void(const QString&)> trayHint_;

    std::mutex writeMutex_;  // one write at a time, from either thread
    int fd_ = -1;            // the open port's descriptor, under writeMutex_
    int queued_ = 0;         // commands handed to the main thread and not yet written
    bool offPending_ = false;  // main thread
    // Main thread: an "O" went out and the instrument has not answered with a state yet;
    // the line was lost while the output was (or was being switched) on, and the
    // message about it stays until the next start.
    bool awaitingState_ = false;
    bool lostWhileOn_ = false;
    bool holdLossMessage_ = false;
};

TFoMessgeraet* FoMessgeraet();

}  // namespace orvex
