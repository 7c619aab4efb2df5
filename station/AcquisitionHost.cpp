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
    standing(QStringLiteral("Grenzwert überschritten"));
}

void TAcquisitionHost::LogLine(const std::string& line)
{
    if (info_) info_->LogLine(QString::fromUtf8(line));
}

void TAcquisitionHost::NoDataSwitchOff() { standing(QStringLiteral("Keine Messdaten (30 s)")); }

void TAcquisitionHost::InvalidSamples()
{
    ShowError(TranslateText(QStringLiteral("Ungültige Messwerte")), 0, false);
    standing(QStringLiteral("Ungültige Messwerte"));
}

void TAcquisitionHost::standing(const QString& text)
{
    if (!standing_) return;
    // Translated on the main thread, where the language files are read.
    QMetaObject::invokeMethod(QCoreApplication::instance(), [f = standing_, text] { f(TranslateText(text)); },
                              Qt::QueuedConnection);
}

}  // namespace orvex
