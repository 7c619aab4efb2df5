#pragma once
// The basic settings of a serial-port component, kept in the INI section named
// after the component and applied when the port opens.
#include <QSerialPort>
#include <QString>

namespace orvex {

struct TSerialSettings {
    QString Port = QStringLiteral("COM1");
    QString BaudRate = QStringLiteral("9600");
    int CustomBaudRate = 9600;
    QString StopBits = QStringLiteral("1");
    QString DataBits = QStringLiteral("8");
    QString Parity = QStringLiteral("None");
    QString FlowControl = QStringLiteral("None");

    // Reads the section, writing every missing key back with the defaults above.
    void Load(const QString& section);
    // Replaces words the serial component does not know by the defaults (in memory; the
    // file keeps what the operator wrote) and notes each, naming its key.
    void Check(const QString& section, const TSerialSettings& defaults);
    // Applies to a port; a setting a pseudo-terminal cannot take is no error.
    void ApplyTo(QSerialPort& port) const;
    int Baud() const;
};

}  // namespace orvex
