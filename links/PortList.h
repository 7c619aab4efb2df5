#pragma once
// The serial ports the system has, as Qt SerialPort lists them (no pseudo-terminals),
// and how a configured port name is found among them. Tests replace the list, so that
// they never touch a port of the machine they run on.
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace orvex {

struct TPortInfo {
    QString name;      // "ttyS0"
    QString location;  // "/dev/ttyS0": what is opened
    QString description;
    QString serialNumber;
};

using TPortLister = std::function<QList<TPortInfo>()>;

QList<TPortInfo> AvailablePorts();
// Replaces the system's list (an empty function restores it).
void SetPortLister(TPortLister lister);

// What is opened for a configured name, or why nothing can be.
struct TPortChoice {
    QString device;   // empty when the port does not exist
    QString problem;  // the reason, with the ports that do exist
};

// A name that exists as it stands is taken (a device path, /dev/serial/by-id/..., a
// name under /dev). A Windows "COM<n>" that does not exist is the n-th on-board port,
// /dev/ttyS<n-1>, but only when the list holds it.
TPortChoice ChoosePort(const QString& configured, const QList<TPortInfo>& ports,
                       const std::function<bool(const QString&)>& exists);
TPortChoice ChoosePort(const QString& configured);

// "/dev/ttyS0 (16550A, 1234)", one port after the other; "keine" for none.
QString DescribePorts(const QList<TPortInfo>& ports);
// The locations, for a pick list.
QStringList PortLocations(const QList<TPortInfo>& ports);

}  // namespace orvex
