#pragma once
// The operator's control of a measurement: knob steps and changes, start and stop,
// and the derived values of the settings panel. No window: the main window shows
// what UpdateSettingsDisplay returns and carries out what the host is asked.
#include "MeasurementState.h"
#include "SettingsModel.h"

#include <QString>

namespace orvex {

struct TPanelField {
    QString text;
    bool selected = false;  // black background; grey when false
};

struct TPanelView {
    TPanelField stromBereich, stromLimit, spannungsBereich, spannungsLimit, messrate, messElement, sollwert,
        startwert, schrittweite;
    bool manuellActive = false, autostartActive = false, schritteActive = false;
    double xMin = 0, xMax = 0, xIncrement = 0, yMin = 0, yMax = 0, yIncrement = 0;
    QString xTitle, yTitle;
    int stromNachkomma = 3, spannungsNachkomma = 3;
};

class IControlHost {
public:
    virtual ~IControlHost() = default;
    virtual void SendCommand(const QString& command) = 0;
    virtual void ShowError(const QString& text) = 0;
    // Clears the live curve and the characteristic, with the limit lines when asked.
    virtual void ClearCurves(bool limitLinesToo) = 0;
    virtual void ClearXyt() {}
    // Before a new measurement: LastSlot := -1, KennpunktIndex := -1, and the standing
    // state of the last trip or fault goes.
    virtual void NewMeasurement() {}
    virtual void ClickButton(int which) { (void)which; }  // 2 x-y-t, 3 save, 4 print
    // The chart styled anew with the colour options (after the setup dialog).
    virtual void Restyle() {}
    virtual void ShowPanel(const TPanelView& view) = 0;
};

// Splits a range text "number blank unit"; false when the number is not a whole number.
bool SplitRangeText(const QString& text, int& number, QString& unit);
int DecimalsForRange(int fullScale);

class TMeasurementControl {
public:
    TMeasurementControl(TOperatorSettings& settings, TMeasurementState& state, IControlHost& host);

    void StepStrombereich(int delta);
    void StepSpannungsBereich(int delta);
    void StepMessrate(int delta);
    void StepMessElement(int delta);
    void ChangeStromLimit(int delta);
    void ChangeSpannungsLimit(int delta);
    void ChangeSollwertManuell(int delta);
    void ChangeStartwert(int delta);
    void ChangeSchrittweite(int delta);
    void ToggleA();
    void ToggleB();
    void ToggleC();
    void ToggleD();
    void StartStop();
    void FunctionKey();
    void ApplySetup();
    // Redraws the panel and recomputes units, full scales, limits, decimals and axes.
    const TPanelView& UpdateSettingsDisplay();

    int FTastenbelegung = 4;
    const TPanelView& View() const { return view_; }
    TOperatorSettings& Settings() { return s_; }

private:
    bool updateRange(const QStringList& list, const TDigiPoti& range, const TDigiPoti& limit, TUnitText& unit,
                     std::atomic<int>& fullScale, std::atomic<double>& grenze, int& decimals, bool& unitChanged);

    TOperatorSettings& s_;
    TMeasurementState& m_;
    IControlHost& host_;
    TPanelView view_;
};

}  // namespace orvex
