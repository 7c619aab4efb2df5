#pragma once
// The operator-panel link: receive only; every line is one knob or key event.
#include "SerialLinkWindow.h"
#include "Wire.h"

namespace orvex {

class TMeasurementControl;

// Carries out one panel event on the measurement control.
void HandlePanelEvent(const PanelEvent& e, TMeasurementControl& control);

class TFoBedienpanel : public TSerialLinkWindow {
    Q_OBJECT
public:
    explicit TFoBedienpanel(QWidget* parent = nullptr);
    void Bind(TMeasurementControl* control) { control_ = control; }
    void HandlePanelLine(const QByteArray& line);

protected:
    void HandleLine(const QByteArray& line) override;

private:
    TMeasurementControl* control_ = nullptr;
};

TFoBedienpanel* FoBedienpanel();

}  // namespace orvex
