#pragma once
// SIGTERM and SIGINT ask for the end of the program like the close button, so the
// station is switched off in order. The handler only writes to a pipe; the main
// thread does the rest.
#include <QObject>

class QSocketNotifier;

namespace orvex {

class SignalBridge : public QObject {
    Q_OBJECT
public:
    explicit SignalBridge(QObject* parent = nullptr);
    ~SignalBridge() override;

signals:
    void endRequested();

private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace orvex
