/*
 * Lists serial ports and resolves a configured port name to a device path. AvailablePorts asks Qt
 * unless a lister has been set through SetPortLister. ChoosePort first tries the name as a path,
 * then maps COM<n> to an on-board port from the list, and otherwise returns a problem text built
 * with DescribePorts.
 */
#include "PortList.h"

#include "Translate.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace orvex {
namespace {

TPortLister& lister()
{
    // This is a function-local static; an empty lister tests false, so AvailablePorts falls back
    // to Qt.
    static TPortLister l;
    return l;
}

// Qt SerialPort's own rule: a name without a folder lies under /dev.
QString deviceFor(const QString& name) { return name.contains(u'/') ? name : QStringLiteral("/dev/") + name; }

}  // namespace

QList<TPortInfo> AvailablePorts()
{
    if (lister()) return lister()();
    QList<TPortInfo> ports;
    for (const QSerialPortInfo& p : QSerialPortInfo::availablePorts())
        ports.append({p.portName(), p.systemLocation(), p.description(), p.serialNumber()});
    return ports;
}

void SetPortLister(TPortLister l) { lister() = std::move(l); }

TPortChoice ChoosePort(const QString& configured, const QList<TPortInfo>& ports,
                       const std::function<bool(const QString&)>& exists)
{
    const QString name = configured.trimmed();
    // The same resolved path is both tested and returned; e.g. "ttyUSB0" becomes "/dev/ttyUSB0"
    // when that file exists.
    if (!name.isEmpty() && exists(deviceFor(name))) return {deviceFor(name), {}};
    static const QRegularExpression com(QStringLiteral("^COM([1-9][0-9]*)$"), QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch m = com.match(name); m.hasMatch()) {
        // COM numbers start at 1 and ttyS numbers at 0, so "com3" (case does not matter) looks for
        // ttyS2, and the list's location is returned rather than a built path.
        const QString onBoard = QStringLiteral("ttyS") + QString::number(m.captured(1).toInt() - 1);
        for (const TPortInfo& p : ports)
            if (p.name == onBoard) return {p.location, {}};
    }
    // An empty name is shown as two quotes, so the message still shows what was configured.
    return {{}, TranslateText(QStringLiteral("Port nicht gefunden: ")) + (name.isEmpty() ? QStringLiteral("\"\"") : name) +
                    QStringLiteral("; ") + TranslateText(QStringLiteral("vorhandene Ports: ")) + DescribePorts(ports)};
}

TPortChoice ChoosePort(const QString& configured)
{
    return ChoosePort(configured, AvailablePorts(), [](const QString& path) { return QFileInfo::exists(path); });
}

QString DescribePorts(const QList<TPortInfo>& ports)
{
    QStringList parts;
    for (const TPortInfo& p : ports) {
        QStringList about;
        if (!p.description.isEmpty()) about << p.description;
        if (!p.serialNumber.isEmpty()) about << p.serialNumber;
        parts << (about.isEmpty() ? p.location : p.location + QStringLiteral(" (") + about.join(QStringLiteral(", ")) + u')');
    }
    return parts.isEmpty() ? TranslateText(QStringLiteral("keine")) : parts.join(QStringLiteral(", "));
}

QStringList PortLocations(const QList<TPortInfo>& ports)
{
    QStringList out;
    for (const TPortInfo& p : ports) out << p.location;
    return out;
}

}  // namespace orvex
