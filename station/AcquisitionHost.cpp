#include "AcquisitionHost.h"

#include "AdcWindow.h"
#include "InstrumentWindow.h"
#include "MessageWindow.h"
#include "Translate.h"

namespace orvex {

void TAcquisitionHost::SendCommand(const std::string& command)
{
    if (instrument_) instrument_->SendCommand(QString::fromStdString(command));
}

void TAcquisitionHost::ShowLimitError()
{
    ShowError(TranslateText(QStringLiteral("Grenzwerteüberschreitung")), 0, false);
}

void TAcquisitionHost::LogLine(const std::string& line)
{
    if (info_) info_->LogLine(QString::fromUtf8(line));
}

}  // namespace orvex
