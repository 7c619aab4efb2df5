/*
 * Turns each line from the operator panel's serial link into an action on a bound measurement
 * control. Each received line is logged, parsed by ParsePanelLine and carried out by
 * HandlePanelEvent, unless the program is ending, the line is empty or Bind has not been called
 * yet.
 */
#include "PanelWindow.h"

#include "MeasurementControl.h"
#include "Startup.h"

#include <QPointer>

namespace orvex {
namespace {
// Set by each constructor; as a QPointer it reads null once that window is deleted.
QPointer<TFoBedienpanel> instance;
}

TFoBedienpanel* FoBedienpanel() { return instance; }

void HandlePanelEvent(const PanelEvent& e, TMeasurementControl& c)
{
    const TOperatorSettings& s = c.Settings();
    if (e.kind == PanelEvent::Kind::Select) {
        switch (e.letter) {
        case 'A': c.ToggleA(); break;
        case 'B': c.ToggleB(); break;
        case 'C': c.ToggleC(); break;
        case 'D': c.ToggleD(); break;
        case 'F': c.FunctionKey(); break;
        case 'S': c.StartStop(); break;
        default: break;
        }
        return;
    }
    if (e.kind != PanelEvent::Kind::Turn) return;
    switch (e.letter) {
    // A turn changes the limit by the signed count when the knob's mode flag is nonzero, otherwise
    // it steps the range once in the turn's direction; e.g. "A-3" gives count -3 and sign -1.
    case 'A': s.AAktiv != 0 ? c.ChangeStromLimit(e.count) : c.StepStrombereich(e.sign); break;
    case 'B': s.BAktiv != 0 ? c.ChangeSpannungsLimit(e.count) : c.StepSpannungsBereich(e.sign); break;
    case 'C': s.CAktiv == 1 ? c.StepMessElement(e.sign) : c.StepMessrate(e.sign); break;
    case 'D':
        if (s.DAktiv == 0) c.ChangeSollwertManuell(e.count * 10);
        else if (s.DAktiv == 1) c.ChangeStartwert(e.count * 10);
        else if (s.DAktiv == 2) c.ChangeSchrittweite(e.count);
        break;
    default: break;
    }
}

TFoBedienpanel::TFoBedienpanel(QWidget* parent)
    : TSerialLinkWindow(QStringLiteral("BEDIENPANEL"), QStringLiteral("Bedienpanel"), QStringLiteral("57600"), 700, 'b',
                        parent)
{
    setObjectName(QStringLiteral("FoBedienpanel"));
    instance = this;
    Retranslate();
}

void TFoBedienpanel::HandleLine(const QByteArray& line)
{
    LogLine(QString::fromLatin1(line));
    HandlePanelLine(line);
}

void TFoBedienpanel::HandlePanelLine(const QByteArray& line)
{
    if (ProgramEndRequested || line.isEmpty() || !control_) return;
    HandlePanelEvent(ParsePanelLine(line), *control_);
}

}  // namespace orvex
