#pragma once
// How the acquisition thread reaches the instrument, the message window and the
// scope info window; each call is safe from that thread.
#include "AcquisitionThread.h"

namespace orvex {

class TFoMessgeraet;
class TFoADC;

class TAcquisitionHost : public IAcquisitionHost {
public:
    TAcquisitionHost(TFoMessgeraet* instrument, TFoADC* info) : instrument_(instrument), info_(info) {}
    void SendCommand(const std::string& command) override;
    void ShowLimitError() override;
    void LogLine(const std::string& line) override;

private:
    TFoMessgeraet* instrument_;
    TFoADC* info_;
};

}  // namespace orvex
