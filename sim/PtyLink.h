#pragma once
// One serial line of the virtual station: a pseudo-terminal whose far end is
// published as a symlink, so the program opens it like a serial port.
#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

namespace sim {

class PtyLink : public QObject {
    Q_OBJECT
public:
    explicit PtyLink(QString linkPath, QObject* parent = nullptr);
    ~PtyLink() override;

    bool plug();    // new pseudo-terminal, symlink in place
    void unplug();  // the line goes away: the program's end sees its peer close
    bool plugged() const { return master_ >= 0; }
    QString devicePath() const { return slavePath_; }
    const QString& linkPath() const { return linkPath_; }
    bool write(const QByteArray& bytes);

signals:
    void received(const QByteArray& bytes);

private:
    QString linkPath_;
    QString slavePath_;
    int master_ = -1;
    int slave_ = -1;  // held open so the line stays up while the program reopens it
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace sim
