#include "AcquisitionHost.h"

#include "AdcWindow.h"
#include "InstrumentWindow.h"
#include "MessageWindow.h"
#include "Translate.h"

#include <QCoreApplication>

namespace orvex {

void TAcquisitionHost::SendCommand(const std::string& command)
{
    if (instrument_) instrument_->SendCommand(QString::fromStdString(command));
}

void TAcquisitionHost::ShowLimitError()
{
    ShowError(TranslateText(QStringLiteral("Grenzwerteüberschreitung")), 0, false);
    standing(TShownText(QStringLiteral("Grenzwert überschritten")));
}

// The thread's lines are German words followed by figures ("Grenzwertüberschreitung
// K=… X=…"): the words follow the language, the figures stay.
void TAcquisitionHost::LogLine(const std::string& line)
{
    if (!info_) return;
    const QString l = QString::fromUtf8(line);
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
    if (!standing_) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [f = standing_, text] { f(text); }, Qt::QueuedConnection);
}

}  // namespace orvex
