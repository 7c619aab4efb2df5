/*
 * Carries the acquisition thread's events to the user interface. Commands go to the instrument
 * window, log lines to the scope info window, and limit trips and invalid samples to an error
 * message and a standing state. Standing states are not shown directly: they are queued to the
 * application object, so the callback runs on the main thread. Limit details get as many decimals
 * as they need to show that the value exceeds the limit.
 */
#include "AcquisitionHost.h"

#include "AdcWindow.h"
#include "InstrumentWindow.h"
#include "MeasurementControl.h"
#include "MessageWindow.h"
#include "TextFunctions.h"
#include "Translate.h"

#include <QCoreApplication>

namespace orvex {

void TAcquisitionHost::SendCommand(const std::string& command)
{
    // Without an instrument window the command is dropped.
    if (instrument_) instrument_->SendCommand(QString::fromStdString(command));
}

namespace {

QString limitPart(const char* quantity, double value, double limit, double fullScale, const std::string& unit)
{
    // Starts at the readout's decimals and adds one at a time while value and limit still read
    // alike, at most six more. If both read "0,800" at three decimals, four are tried.
    const int decimals = DecimalsForRange(int(fullScale));
    int d = decimals;
    while (d < decimals + 6 && FloatToTextDigits(value, d) == FloatToTextDigits(limit, d)) ++d;
    const QString u = QString::fromStdString(unit);
    return QLatin1String(quantity) + QStringLiteral(" = ") + FloatToTextDigits(value, d) + u' ' + u + QStringLiteral(" > ") +
           FloatToTextDigits(limit, d) + u' ' + u;
}

}  // namespace

QString LimitTripDetail(const TLimitTrip& t)
{
    QStringList parts;
    if (t.voltage) parts << limitPart("U", t.U, t.SpannungsGrenze, t.BereichU, t.EinheitU);
    if (t.current) parts << limitPart("I", t.I, t.StromGrenze, t.BereichI, t.EinheitI);
    // Only the flagged quantities appear; with both flagged the two parts are joined by ", ".
    return QStringLiteral(": ") + parts.join(QStringLiteral(", "));
}

void TAcquisitionHost::ShowLimitError(const TLimitTrip& trip)
{
    ShowError(TranslateText(QStringLiteral("Grenzwerteüberschreitung")), 0, false);
    standing(TShownText(QStringLiteral("Grenzwert überschritten"), LimitTripDetail(trip)));
}

// The thread's lines are German words followed by figures ("Grenzwertüberschreitung
// K=… X=…"): the words follow the language, the figures stay.
void TAcquisitionHost::LogLine(const std::string& line)
{
    if (!info_) return;
    const QString l = QString::fromUtf8(line);
    // Without " K=", left(-1) returns the whole line as words and the figures part stays empty.
    const qsizetype figures = l.indexOf(QStringLiteral(" K="));
    info_->LogLine(l.left(figures), figures < 0 ? QString() : l.mid(figures));
}

void TAcquisitionHost::NoDataSwitchOff() { standing(TShownText(QStringLiteral("Keine Messdaten (30 s)"))); }

void TAcquisitionHost::InvalidSamples()
{
    ShowError(TranslateText(QStringLiteral("Ungültige Messwerte")), 0, false);
    standing(TShownText(QStringLiteral("Ungültige Messwerte")));
}

void TAcquisitionHost::standing(const TShownText& text)
{
    // Without a callback the state is dropped.
    if (!standing_) return;
    // The callback and text are copied into the lambda, so they outlive this call; the queued
    // connection runs it on the main thread's event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [f = standing_, text] { f(text); }, Qt::QueuedConnection);
}

}  // namespace orvex
