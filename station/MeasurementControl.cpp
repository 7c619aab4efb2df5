/*
 * Turns knob steps, toggles and the start key into instrument commands sent through the host, and
 * turns the operator settings into the panel view and the derived values of the shared
 * TMeasurementState. Each step or change returns at once when ProgramEndRequested is set;
 * otherwise it marks which setting its knob now selects, moves that setting and then either sends
 * a command or redraws. UpdateSettingsDisplay derives units, full scales, limits, decimals,
 * polarity, AC mode, setpoints and axes, and uses updateRange for current first and then voltage.
 * All window work, such as commands, errors, clearing curves and showing the panel, goes through
 * the host.
 */
#include "MeasurementControl.h"

#include "Config.h"
#include "Startup.h"
#include "TextFunctions.h"
#include "Translate.h"

namespace orvex {

// The unit is every character that is neither a blank nor a digit, wherever it stands. Trailing
// blanks and unit characters are cut off, and the rest must parse as a decimal integer. Example:
// "1 kV" gives unit "kV", the cut leaves "1", so number 1. "1.5 kV" gives unit ".kV", the cut
// stops at "5", "1.5" fails to parse, and the result is false with number and unit untouched.
bool SplitRangeText(const QString& text, int& number, QString& unit)
{
    const QString t = text.trimmed();
    QString u;
    for (QChar c : t)
        if (c != u' ' && !c.isDigit()) u += c;
    qsizetype end = t.size();
    while (end > 0 && (t[end - 1] == u' ' || u.contains(t[end - 1]))) --end;
    bool ok = false;
    const int n = t.left(end).toInt(&ok, 10);
    if (!ok) return false;
    number = n;
    unit = u;
    return true;
}

// Example: full scale 5 gives 3 decimals, 50 gives 2, 500 gives 1.
int DecimalsForRange(int fullScale) { return fullScale < 10 ? 3 : fullScale < 100 ? 2 : 1; }

TMeasurementControl::TMeasurementControl(TOperatorSettings& settings, TMeasurementState& state, IControlHost& host)
    : s_(settings), m_(state), host_(host)
{
}

// Selects the range on knob A (AAktiv 0) and sends the new index as "IR<index>". The curves are
// cleared, but the limit lines are kept.
void TMeasurementControl::StepStrombereich(int delta)
{
    if (ProgramEndRequested) return;
    s_.AAktiv = 0;
    s_.Strombereich.Change(delta);
    host_.ClearCurves(false);
    host_.SendCommand(QStringLiteral("IR") + QString::number(s_.Strombereich.Value));
}

void TMeasurementControl::StepSpannungsBereich(int delta)
{
    if (ProgramEndRequested) return;
    s_.BAktiv = 0;
    s_.SpannungsBereich.Change(delta);
    host_.ClearCurves(false);
    host_.SendCommand(QStringLiteral("VR") + QString::number(s_.SpannungsBereich.Value));
}

// Unlike a range step, a rate step leaves the curves standing.
void TMeasurementControl::StepMessrate(int delta)
{
    if (ProgramEndRequested) return;
    s_.CAktiv = 0;
    s_.Messrate.Change(delta);
    host_.SendCommand(QStringLiteral("RR") + QString::number(s_.Messrate.Value));
}

void TMeasurementControl::StepMessElement(int delta)
{
    if (ProgramEndRequested) return;
    s_.CAktiv = 1;
    s_.MessElement.Change(delta);
    host_.SendCommand(QStringLiteral("BR") + QString::number(s_.MessElement.Value));
}

// No command goes out here. The redraw recomputes StromGrenze from the new percentage, and the
// value is stored under "Stromlimit".
void TMeasurementControl::ChangeStromLimit(int delta)
{
    if (ProgramEndRequested) return;
    s_.AAktiv = 1;
    s_.StromLimit.Change(delta);
    UpdateSettingsDisplay();
    IniWriteInteger(QStringLiteral("PROGRAMM"), QStringLiteral("Stromlimit"), s_.StromLimit.Value);
}

void TMeasurementControl::ChangeSpannungsLimit(int delta)
{
    if (ProgramEndRequested) return;
    s_.BAktiv = 1;
    s_.SpannungsLimit.Change(delta);
    UpdateSettingsDisplay();
    IniWriteInteger(QStringLiteral("PROGRAMM"), QStringLiteral("Spannungslimit"), s_.SpannungsLimit.Value);
}

// The raw knob value is sent at once as "S<value>", and the panel is not redrawn.
void TMeasurementControl::ChangeSollwertManuell(int delta)
{
    if (ProgramEndRequested) return;
    s_.DAktiv = 0;
    s_.SpannungsSollwertManuell.Change(delta);
    host_.SendCommand(QStringLiteral("S") + QString::number(s_.SpannungsSollwertManuell.Value));
}

// The start value is only shown here; StartStop is what sends it.
void TMeasurementControl::ChangeStartwert(int delta)
{
    if (ProgramEndRequested) return;
    s_.DAktiv = 1;
    s_.SpannungsStartwert.Change(delta);
    UpdateSettingsDisplay();
}

void TMeasurementControl::ChangeSchrittweite(int delta)
{
    if (ProgramEndRequested) return;
    s_.DAktiv = 2;
    s_.SpannungsSchrittweite.Change(delta);
    UpdateSettingsDisplay();
}

// Knobs A, B and C switch between two settings; knob D cycles through three: 0 manual, 1 start
// value, 2 step width.
void TMeasurementControl::ToggleA()
{
    s_.AAktiv = (s_.AAktiv + 1) % 2;
    UpdateSettingsDisplay();
}

void TMeasurementControl::ToggleB()
{
    s_.BAktiv = (s_.BAktiv + 1) % 2;
    UpdateSettingsDisplay();
}

void TMeasurementControl::ToggleC()
{
    s_.CAktiv = (s_.CAktiv + 1) % 2;
    UpdateSettingsDisplay();
}

void TMeasurementControl::ToggleD()
{
    s_.DAktiv = (s_.DAktiv + 1) % 3;
    UpdateSettingsDisplay();
}

// While a measurement runs, this key only sends "X". A start needs an element index other than 0.
// In autostart mode the ramp begins at the start value, which is sent as the setpoint before "O".
void TMeasurementControl::StartStop()
{
    if (ProgramEndRequested) return;
    if (m_.MessungAktiv) {
        host_.SendCommand(QStringLiteral("X"));
        return;
    }
    if (s_.MessElement.Value == 0) {
        host_.ShowError(TranslateText(QStringLiteral("Wählen Sie ein Messelement aus !")));
        return;
    }
    host_.ClearCurves(false);
    host_.ClearXyt();
    if (m_.AutostartModus) {
        m_.RampenSollwert = s_.SpannungsStartwert.Value;
        host_.SendCommand(QStringLiteral("S") + QString::number(s_.SpannungsStartwert.Value));
    }
    host_.NewMeasurement();
    host_.SendCommand(QStringLiteral("O"));
    m_.GrenzwertAusgeloest = false;
}

void TMeasurementControl::FunctionKey()
{
    // Only assignments 2 to 4 reach the host; any other value does nothing.
    if (FTastenbelegung >= 2 && FTastenbelegung <= 4) host_.ClickButton(FTastenbelegung);
}

void TMeasurementControl::ApplySetup()
{
    if (ProgramEndRequested) return;
    m_.ScopeNeuInit = true;
    host_.Restyle();
}

// Unit, full scale, limit and decimals are written only when the entry parses, so a bad entry
// keeps the previous values. unitChanged is only ever set to true, so it collects changes from
// both calls. Example: limit 80 on "1 kV" gives a limit of 0.8.
bool TMeasurementControl::updateRange(const QStringList& list, const TDigiPoti& range, const TDigiPoti& limit,
                                      TUnitText& unit, std::atomic<int>& fullScale, std::atomic<double>& grenze,
                                      int& decimals, bool& unitChanged)
{
    int number = 0;
    QString u;
    const QString text = ListEntry(list, range.Value);
    if (!SplitRangeText(text, number, u)) {
        host_.ShowError(TranslateText(QStringLiteral("Ungültige Bereichsangabe: ")) + text);
        return false;
    }
    const std::string previous = unit.get();
    unit.set(u.toStdString());
    if (previous != unit.get()) unitChanged = true;
    fullScale = number;
    grenze = double(limit.Value) * number / 100.0;
    decimals = DecimalsForRange(number);
    return true;
}

// The four range and limit fields are filled before any parsing. On a bad range text the panel
// still shows them, while the rest of the view keeps its previous contents.
const TPanelView& TMeasurementControl::UpdateSettingsDisplay()
{
    TPanelView& v = view_;
    bool unitChanged = false;
    // Knob A and knob B: range and limit.
    v.stromBereich = {ListEntry(s_.Strombereiche, s_.Strombereich.Value), s_.AAktiv == 0};
    v.stromLimit = {QString::number(s_.StromLimit.Value) + QStringLiteral(" % "), s_.AAktiv == 1};
    v.spannungsBereich = {ListEntry(s_.Spannungsbereiche, s_.SpannungsBereich.Value), s_.BAktiv == 0};
    v.spannungsLimit = {QString::number(s_.SpannungsLimit.Value) + QStringLiteral(" % "), s_.BAktiv == 1};
    const bool currentOk = updateRange(s_.Strombereiche, s_.Strombereich, s_.StromLimit, m_.StromEinheit,
                                       m_.StromBereichWert, m_.StromGrenze, v.stromNachkomma, unitChanged);
    // If the current range fails, the voltage range is not parsed at all.
    const bool voltageOk = currentOk && updateRange(s_.Spannungsbereiche, s_.SpannungsBereich, s_.SpannungsLimit,
                                                    m_.SpannungsEinheit, m_.SpannungsBereichWert, m_.SpannungsGrenze,
                                                    v.spannungsNachkomma, unitChanged);
    if (!voltageOk) {
        host_.ShowPanel(v);
        return v;
    }
    // Knob C: rate and element.
    const int element = s_.MessElement.Value;
    m_.NegativePolaritaet = element == 2 || element == 4;
    const bool ac = element == 5;
    // exchange stores the new mode and returns the old one. A change requests a scope
    // re-initialisation, and a request that is already pending stays set.
    if (ac != m_.Wechselspannung.exchange(ac) || m_.ScopeNeuInit) m_.ScopeNeuInit = true;
    v.messElement = {ShownListEntry(s_.MessElemente, TSettingList::MessElemente, element), s_.CAktiv == 1};
    v.messrate = {ShownListEntry(s_.Messraten, TSettingList::Messraten, s_.Messrate.Value), s_.CAktiv == 0};
    // Knob D: manual setpoint, autostart start value, step width.
    switch (s_.DAktiv) {
    case 0: m_.AutostartModus = false; break;
    case 1: m_.AutostartModus = true; break;
    // With DAktiv 2 (step width), the autostart mode stays as it was.
    default: break;
    }
    v.manuellActive = s_.DAktiv == 0;
    v.autostartActive = v.schritteActive = s_.DAktiv != 0;
    // Example: a manual setpoint of 25 with full scale 2 gives Sollwert 5.0. The panel shows 25 /
    // 10 in integer division, which is "2 %".
    m_.Sollwert = s_.SpannungsSollwertManuell.Value / 10.0 * m_.SpannungsBereichWert;
    m_.SollwertManuell = s_.SpannungsSollwertManuell.Value;
    m_.Schrittweite = s_.SpannungsSchrittweite.Value;
    v.sollwert = {QString::number(s_.SpannungsSollwertManuell.Value / 10) + QStringLiteral(" % "), s_.DAktiv == 0};
    v.startwert = {QString::number(s_.SpannungsStartwert.Value / 10) + QStringLiteral(" % "), s_.DAktiv == 1};
    v.schrittweite = {FloatToTextDigits(s_.SpannungsSchrittweite.Value / 10.0, 1) + QStringLiteral(" % "),
                      s_.DAktiv == 2};
    // After a unit change, everything is cleared, the limit lines included.
    if (unitChanged) host_.ClearCurves(true);
    // Axes: current vertical, voltage horizontal; symmetric for alternating voltage.
    const double ny = m_.StromBereichWert, nx = m_.SpannungsBereichWert;
    // Example: full scale 100 gives -2 to 102 for DC and -102 to 102 for AC, with steps of 10.
    const double low = ac ? -1.02 : -0.02;
    v.yMin = low * ny;
    v.yMax = 1.02 * ny;
    v.yIncrement = ny / 10;
    v.xMin = low * nx;
    v.xMax = 1.02 * nx;
    v.xIncrement = nx / 10;
    v.yTitle = QString::fromStdString(m_.StromEinheit.get());
    v.xTitle = QString::fromStdString(m_.SpannungsEinheit.get());
    host_.ShowPanel(v);
    return v;
}

}  // namespace orvex
