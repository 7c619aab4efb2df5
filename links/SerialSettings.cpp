/*
 * Reads a serial port's settings from an INI section, replaces unknown words by defaults and maps
 * the words onto QSerialPort. Load reads each key with the current value as the fallback and then
 * runs Check. ApplyTo, used when the port opens, turns the strings into Qt's enums through Baud.
 */
#include "SerialSettings.h"

#include "Config.h"
#include "SettingsCheck.h"

namespace orvex {

void TSerialSettings::Load(const QString& section)
{
    // The copy is taken before reading, so Check falls back to the constructor's values and the
    // window's own baud rate, not to what the INI holds.
    const TSerialSettings defaults = *this;  // the window's own defaults
    Port = IniReadString(section, QStringLiteral("Port"), Port);
    BaudRate = IniReadString(section, QStringLiteral("BaudRate"), BaudRate);
    if (BaudRate == QLatin1String("Custom")) CustomBaudRate = IniReadInteger(section, QStringLiteral("CustomBaudRate"), CustomBaudRate);
    StopBits = IniReadString(section, QStringLiteral("StopBits"), StopBits);
    DataBits = IniReadString(section, QStringLiteral("DataBits"), DataBits);
    Parity = IniReadString(section, QStringLiteral("Parity"), Parity);
    FlowControl = IniReadString(section, QStringLiteral("FlowControl"), FlowControl);
    Check(section, defaults);
}

void TSerialSettings::Check(const QString& section, const TSerialSettings& defaults)
{
    // Matching is exact and case-sensitive, so "none" or "57.6k" is noted and replaced by the
    // default.
    auto check = [&](const char* key, QString& value, const QString& def, std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (value == QLatin1String(w)) return;
        NoteSettingProblem(section, QLatin1String(key), value, def);
        value = def;
    };
    check("BaudRate", BaudRate, defaults.BaudRate,
          {"110", "300", "600", "1200", "2400", "4800", "9600", "14400", "19200", "38400", "56000", "57600", "115200",
           "128000", "256000", "Custom"});
    check("StopBits", StopBits, defaults.StopBits, {"1", "1.5", "2"});
    check("DataBits", DataBits, defaults.DataBits, {"5", "6", "7", "8"});
    check("Parity", Parity, defaults.Parity, {"None", "Odd", "Even", "Mark", "Space"});
    check("FlowControl", FlowControl, defaults.FlowControl, {"Hardware", "Software", "None", "Custom"});
    if (BaudRate == QLatin1String("Custom"))
        CustomBaudRate = CheckSetting(section, QStringLiteral("CustomBaudRate"), CustomBaudRate, CustomBaudRate > 0, 9600);
}

int TSerialSettings::Baud() const
{
    if (BaudRate == QLatin1String("Custom")) return CustomBaudRate;
    bool ok = false;
    const int b = BaudRate.toInt(&ok);
    // After Check the word is a listed number or Custom, so the 9600 fallback only covers settings
    // that did not pass through Check.
    return ok && b > 0 ? b : 9600;
}

void TSerialSettings::ApplyTo(QSerialPort& port) const
{
    // This sets the configured name; OpenPort replaces it with the resolved device afterwards.
    port.setPortName(Port);
    port.setBaudRate(Baud());
    port.setStopBits(StopBits == QLatin1String("2") ? QSerialPort::TwoStop
                     : StopBits == QLatin1String("1.5") ? QSerialPort::OneAndHalfStop
                                                         : QSerialPort::OneStop);
    const int bits = DataBits.toInt();
    // Any DataBits other than 5, 6 or 7 gives eight bits; likewise, an unknown stop-bits word
    // gives one stop bit.
    port.setDataBits(bits == 5 ? QSerialPort::Data5 : bits == 6 ? QSerialPort::Data6 : bits == 7 ? QSerialPort::Data7 : QSerialPort::Data8);
    port.setParity(Parity == QLatin1String("Odd")    ? QSerialPort::OddParity
                   : Parity == QLatin1String("Even") ? QSerialPort::EvenParity
                   : Parity == QLatin1String("Mark") ? QSerialPort::MarkParity
                   : Parity == QLatin1String("Space") ? QSerialPort::SpaceParity
                                                      : QSerialPort::NoParity);
    // Custom flow control, though Check accepts it, is applied as no flow control.
    port.setFlowControl(FlowControl == QLatin1String("Hardware")   ? QSerialPort::HardwareControl
                        : FlowControl == QLatin1String("Software") ? QSerialPort::SoftwareControl
                                                                   : QSerialPort::NoFlowControl);
}

}  // namespace orvex
