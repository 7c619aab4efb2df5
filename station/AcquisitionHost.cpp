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
    standing(TranslateText(QStringLiteral("Grenzwert überschritten")));
}

void TAcquisitionHost::LogLine(const std::string& line)
{
    if (info_) info_->LogLine(QString::fromUtf8(line));
}

void TAcquisitionHost::NoDataSwitchOff() { standing(TranslateText(QStringLiteral("Keine Messdaten (30 s)"))); }

void TAcquisitionHost::InvalidSamples()
{
    const QString text = TranslateText(QStringLiteral("Ungültige Messwerte"));
    ShowError(text, 0, false);
    standing(text);
}

void TAcquisitionHost::standing(const QString& text)
{
    if (!standing_) return;
    QMetaObject::invokeMethod(QCoreApplication::instance(), [f = standing_, text] { f(text); }, Qt::QueuedConnection);
}

}  // namespace orvex
