#include "SerialSettings.h"

#include "Config.h"

namespace orvex {

void TSerialSettings::Load(const QString& section)
{
    Port = IniReadString(section, QStringLiteral("Port"), Port);
    BaudRate = IniReadString(section, QStringLiteral("BaudRate"), BaudRate);
    if (BaudRate == QLatin1String("Custom")) CustomBaudRate = IniReadInteger(section, QStringLiteral("CustomBaudRate"), CustomBaudRate);
    StopBits = IniReadString(section, QStringLiteral("StopBits"), StopBits);
    DataBits = IniReadString(section, QStringLiteral("DataBits"), DataBits);
    Parity = IniReadString(section, QStringLiteral("Parity"), Parity);
    FlowControl = IniReadString(section, QStringLiteral("FlowControl"), FlowControl);
}

int TSerialSettings::Baud() const
{
    if (BaudRate == QLatin1String("Custom")) return CustomBaudRate;
    bool ok = false;
    const int b = BaudRate.toInt(&ok);
    return ok && b > 0 ? b : 9600;
}

void TSerialSettings::ApplyTo(QSerialPort& port) const
{
    port.setPortName(Port);
    port.setBaudRate(Baud());
    port.setStopBits(StopBits == QLatin1String("2") ? QSerialPort::TwoStop
                     : StopBits == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                         : QSerialPort::OneStop);
    const int bits = DataBits.toInt();
    port.setDataBits(bits == 5 ? QSerialPort::Data5 : bits == 6 ? QSerialPort::Data6 : bits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    port.setParity(Parity == QLatin1String("Odd")    ? QSerialPort::OddParity
                   : Parity == QLatin1String("Even") ? QSerialPort::EvenParity
                   : Parity == QLatin1String("Mark") ? QSerialPort::MarkParity
                   : Parity == QLatin1String("Space") ? QSerialPort::SpaceParity
                                                      : QSerialPort::NoParity);
    port.setFlowControl(FlowControl == QLatin1String("Hardware")   ? QSerialPort::HardwareControl
                        : FlowControl == QLatin1String("Software") ? QSerialPort::SoftwareControl
                                                                   : QSerialPort::NoFlowControl);
}

}  // namespace orvex
