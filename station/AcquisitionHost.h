#pragma once
// How the acquisition thread reaches the instrument, the message window, the scope
// info window and the main window's standing state; each call is safe from that thread.
#include "AcquisitionThread.h"
#include "Translate.h"

#include <QString>

#include <functional>

namespace orvex {

class TFoMessgeraet;
class TFoADC;

// What follows "Grenzwert überschritten" in the trip's standing state: ": I = 0,810 mA >
// 0,800 mA" for each quantity above its limit, with the decimals of the readouts (more
// where they would not show the difference) and the configured decimal mark.
QString LimitTripDetail(const TLimitTrip& trip);

class TAcquisitionHost : public IAcquisitionHost {
public:
    // `standing` shows a state in the main window until the next start; it is called on
    // the main thread.
    TAcquisitionHost(TFoMessgeraet* instrument, TFoADC* info, std::function<void(const TShownText&)> standing)
        : instrument_(instrument), info_(info), standing_(std::move(standing))
    {
    }
    void SendCommand(const std::string& command) override;
    void ShowLimitError(const TLimitTrip& trip) override;
    void LogLine(const std::string& line) override;
    void NoDataSwitchOff() override;
    void InvalidSamples() override;

private:
    void standing(const TShownText& text);
    TFoMessgeraet* instrument_;
    TFoADC* info_;
    std::function<void(const TShownText&)> standing_;
};

}  // namespace orvex
